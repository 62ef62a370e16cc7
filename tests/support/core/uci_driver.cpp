/*
 * Holds a conversation with the engine process over two pipes, line by line and with time limits.
 * Starting forks the program and keeps one end of each pipe; sending and finishing also take in
 * whatever the program writes, so that it piles up in the received buffer and not in the pipe.
 * Reading cuts lines from that buffer and goes to the pipe only when no whole line is there. A pid
 * of -1 and descriptors of -1 mark what is already ended or closed, which lets the finishing call
 * and the destructor follow each other.
 */
#include "uci_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "build_budget.h"

int64_t monotonicMs()
{
    // This clock does not jump when the system time is set, so differences and deadlines hold.
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static void closeDescriptor(int* descriptor)
{
    if (*descriptor >= 0)
        close(*descriptor);
    *descriptor = -1;
}

UciEngine::~UciEngine()
{
    closeDescriptor(&toEngine);
    closeDescriptor(&fromEngine);
    // The test on pid matters: kill with -1 would signal every process the test may signal.
    // Waiting afterwards reaps the child, so no zombie is left.
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

bool startUciEngine(UciEngine* engine, const std::string& workingDirectory)
{
    // A program that dies must fail the test, not kill it with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    int input[2];
    int output[2];
    // With O_CLOEXEC the original pipe ends vanish at execv, while the dup2 copies on 0 and 1 stay
    // open. Otherwise the program would hold the write end of its own input and never see it end.
    if (pipe2(input, O_CLOEXEC) != 0)
        return false;
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return false;
    }
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        dup2(input[0], 0);
        dup2(output[1], 1);
        if (chdir(workingDirectory.c_str()) != 0)
            _exit(127);
        char* argv[] = {const_cast<char*>(TARVENDIL_PROGRAM), nullptr};
        execv(argv[0], argv);
        _exit(127);
    }
    // The parent drops the child's ends. If it kept output[1], reading would never report the end
    // of output after the program exits.
    close(input[0]);
    close(output[1]);
    engine->pid = child;
    engine->toEngine = input[1];
    engine->fromEngine = output[0];
    engine->received.clear();
    engine->endOfOutput = false;
    return true;
}

// Moves what the program has written into engine->received, waiting at most
// timeoutMs for the first bytes. False when nothing came.
static bool receiveOutput(UciEngine* engine, int timeoutMs)
{
    if (engine->fromEngine < 0 || engine->endOfOutput)
        return false;
    pollfd ready{engine->fromEngine, POLLIN, 0};
    // poll takes a negative timeout as no limit, so an expired one becomes 0, a look without
    // waiting.
    int n = poll(&ready, 1, timeoutMs < 0 ? 0 : timeoutMs);
    if (n <= 0)
        return false;
    char block[65536];
    ssize_t got = read(engine->fromEngine, block, sizeof block);
    // A closed pipe also wakes poll, and read then returns 0; the flag stops later calls from
    // trying again.
    if (got <= 0) {
        engine->endOfOutput = true;
        return false;
    }
    engine->received.append(block, (size_t)got);
    return true;
}

bool sendUciLine(UciEngine* engine, const std::string& line)
{
    std::string text = line + "\n";
    size_t sent = 0;
    while (sent < text.size()) {
        if (engine->toEngine < 0)
            return false;
        pollfd both[2] = {{engine->toEngine, POLLOUT, 0}, {engine->fromEngine, POLLIN, 0}};
        // After the end of output its pipe would report a hang-up at once on each poll, so only
        // the input side is watched.
        int watched = engine->endOfOutput ? 1 : 2;
        // A program that reads nothing for this long hangs.
        if (poll(both, (nfds_t)watched, HANG_TIMEOUT_MS) <= 0)
            return false;
        if (watched == 2 && (both[1].revents & (POLLIN | POLLHUP)) != 0)
            receiveOutput(engine, 0);
        if ((both[0].revents & (POLLERR | POLLHUP)) != 0)
            return false;
        if ((both[0].revents & POLLOUT) != 0) {
            // write may accept just part of the text; sent marks where the next round goes on.
            ssize_t n = write(engine->toEngine, text.data() + sent, text.size() - sent);
            if (n < 0 && errno != EINTR && errno != EAGAIN)
                return false;
            if (n > 0)
                sent += (size_t)n;
        }
    }
    return true;
}

bool readUciLine(UciEngine* engine, std::string* line, int timeoutMs)
{
    int64_t deadline = monotonicMs() + timeoutMs;
    for (;;) {
        // The buffer is searched before the clock and the end flag are looked at, so a whole line
        // already received is returned even with a timeout of 0 or after the program has ended.
        // With "id a\nuci" the caller gets "id a" and "uci" waits for its newline.
        size_t end = engine->received.find('\n');
        if (end != std::string::npos) {
            *line = engine->received.substr(0, end);
            engine->received.erase(0, end + 1);
            return true;
        }
        int64_t left = deadline - monotonicMs();
        if (left <= 0 || engine->endOfOutput)
            return false;
        receiveOutput(engine, (int)left);
    }
}

bool readUciLinesUntil(UciEngine* engine, const std::string& expected, int timeoutMs,
                       std::vector<std::string>* before)
{
    // One deadline covers all lines together, so a program that keeps talking cannot stretch the
    // wait. The expected line is consumed but not stored, and before is appended to, not cleared.
    int64_t deadline = monotonicMs() + timeoutMs;
    std::string line;
    for (;;) {
        int64_t left = deadline - monotonicMs();
        if (left <= 0 || !readUciLine(engine, &line, (int)left))
            return false;
        if (line == expected)
            return true;
        if (before != nullptr)
            before->push_back(line);
    }
}

bool synchroniseUciEngine(UciEngine* engine, int timeoutMs, std::vector<std::string>* before)
{
    return sendUciLine(engine, "isready") &&
           readUciLinesUntil(engine, "readyok", timeoutMs, before);
}

int finishUciEngine(UciEngine* engine, int timeoutMs, bool closeInput)
{
    if (closeInput)
        closeDescriptor(&engine->toEngine);
    if (engine->pid <= 0)
        return -1;
    int status = 0;
    int64_t deadline = monotonicMs() + timeoutMs;
    for (;;) {
        // Output is drained meanwhile, so the program never blocks on a full pipe.
        if (!receiveOutput(engine, 5) && engine->endOfOutput)
            usleep(5000);
        pid_t done = waitpid(engine->pid, &status, WNOHANG);
        if (done == engine->pid)
            break;
        if (monotonicMs() > deadline) {
            kill(engine->pid, SIGKILL);
            waitpid(engine->pid, &status, 0);
            engine->pid = -1;
            return -1;
        }
    }
    // The pid is free for reuse once waited for, so it is forgotten here and the destructor kills
    // nothing. fromEngine stays open, and the last lines can still be read.
    engine->pid = -1;
    closeDescriptor(&engine->toEngine);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string fieldAfter(const std::string& line, const std::string& key)
{
    // The spaces on both sides keep "depth" from matching inside "seldepth"; a key that is the
    // first word of the line is not found. In "info depth 12 score" the match is at 4, so the word
    // starts at 4 + 5 + 2 = 11 and ends before 13.
    size_t at = line.find(" " + key + " ");
    if (at == std::string::npos)
        return "";
    size_t start = at + key.size() + 2;
    size_t end = line.find(' ', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// rfind with position 0 tries only the start of the text, so it does not search the rest.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }
