/*
 * Runs the built program or a piece of test code and hands back what it wrote, using files instead
 * of pipes. A run of the program gets its own scratch directory for input and output; the child
 * process redirects its descriptors there, the parent polls until it ends or the time is up, then
 * reads the files and deletes the directory. Capturing inside the test process works on the same
 * descriptors 1 and 2, which are swapped for temporary files and put back afterwards. Set-up steps
 * that fail in the test process mostly throw std::runtime_error.
 */
#include "program_testing.h"

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

std::string makeScratchDirectory()
{
    const char* base = getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    std::string pattern =
        std::string(base != nullptr && *base ? base : "/tmp") + "/tarvendil-test-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer that ends in
    // a zero byte.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed: " + std::string(strerror(errno)));
    return std::string(name.data());
}

static int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    // A non-zero result, as from a failed remove, makes nftw stop the walk.
    return remove(path);
}

void removeScratchDirectory(const std::string& path)
{
    // FTW_DEPTH visits the contents before their directory, which must be empty to be removed.
    // FTW_PHYS does not follow symbolic links, so a link is deleted and its target stays. The
    // empty path is that of a test whose directory was never created.
    if (!path.empty())
        nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool fileExists(const std::string& path)
{
    struct stat info;
    // lstat looks at the entry itself, so directories and links with no target count as existing
    // too.
    return lstat(path.c_str(), &info) == 0;
}

std::string readWholeFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeWholeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

ProgramRun runEngineProgram(const std::vector<std::string>& arguments,
                            const std::string& workingDirectory, const char* input,
                            int timeoutSeconds)
{
    // Input and output go through files of a scratch directory of their own,
    // so no pipe can fill up and block the program.
    std::string ioDirectory = makeScratchDirectory();
    std::string outPath = ioDirectory + "/stdout";
    std::string errPath = ioDirectory + "/stderr";
    std::string inPath = "/dev/null";
    if (input != nullptr) {
        inPath = ioDirectory + "/stdin";
        writeWholeFile(inPath, input);
    }

    std::vector<std::string> words;
    words.push_back(TARVENDIL_PROGRAM);
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv holds pointers into the strings of words, so words must not change between here and
    // execv. The closing null pointer marks the end of the list for execv.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The child gets a copy of the stdio buffers; flushing first leaves nothing in them to be
    // written twice.
    fflush(stdout);
    fflush(stderr);
    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // The files are opened before chdir, so their paths still resolve when TMPDIR is relative.
        int in = open(inPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(workingDirectory.c_str()) != 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves without running the test process's exit
        // handlers in the child; the caller sees exit status 127.
        _exit(127);
    }

    ProgramRun run{-1, 0, false, "", ""};
    int status = 0;
    timespec pause{0, 5 * 1000 * 1000};
    // Whole seconds are compared with >, so a limit of 10 ends the program between 10 and 11
    // seconds after the start, apart from the 5 ms polling step.
    time_t deadline = time(nullptr) + timeoutSeconds;
    for (;;) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (time(nullptr) > deadline) {
            kill(child, SIGKILL);
            // The killed child is still waited for: this reaps it and fills status, from which the
            // signal is taken below.
            waitpid(child, &status, 0);
            run.timedOut = true;
            break;
        }
        nanosleep(&pause, nullptr);
    }
    if (WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    // The program has ended by now, so what it wrote itself is complete in the files.
    run.standardOutput = readWholeFile(outPath);
    run.standardError = readWholeFile(errPath);
    removeScratchDirectory(ioDirectory);
    return run;
}

static std::string readDescriptor(int descriptor)
{
    std::string text;
    char block[4096];
    // The descriptor shares its file offset with the copy that was written through, which left it
    // at the end of the text.
    lseek(descriptor, 0, SEEK_SET);
    for (;;) {
        ssize_t n = read(descriptor, block, sizeof block);
        if (n <= 0)
            break;
        text.append(block, (size_t)n);
    }
    return text;
}

CapturedOutput captureOutput(const std::function<void()>& action)
{
    // Text buffered before the action belongs to the real output and must leave before descriptors
    // 1 and 2 change.
    fflush(stdout);
    fflush(stderr);
    FILE* outFile = tmpfile();
    FILE* errFile = tmpfile();
    if (outFile == nullptr || errFile == nullptr)
        throw std::runtime_error("tmpfile failed");
    // These copies are the only way back to the real output once dup2 has replaced 1 and 2.
    // Working on descriptors also catches direct write calls and child processes, not just stdio.
    int savedOut = dup(1);
    int savedErr = dup(2);
    dup2(fileno(outFile), 1);
    dup2(fileno(errFile), 2);
    action();
    // What the action left in the buffers must go out before the descriptors are restored, or it
    // would land in the real output.
    fflush(stdout);
    fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    CapturedOutput captured{readDescriptor(fileno(outFile)), readDescriptor(fileno(errFile))};
    fclose(outFile);
    fclose(errFile);
    return captured;
}

void runInDirectory(const std::string& directory, const std::function<void()>& action)
{
    // getcwd gives an absolute path, so the way back does not depend on where the action ends up.
    char saved[4096];
    if (getcwd(saved, sizeof saved) == nullptr)
        throw std::runtime_error("getcwd failed");
    if (chdir(directory.c_str()) != 0)
        throw std::runtime_error("chdir failed: " + directory);
    action();
    if (chdir(saved) != 0)
        throw std::runtime_error("chdir back failed");
}

// A const pointer at namespace scope is local to its source file by default; the extern
// declaration in the included header is what lets other files link to it. The adjacent literals
// join into one string, whose order and line ends are part of the text.
const char* const MODULE_TEST_GROUP_LINES = "Module Io tested successfully.\n"
                                            "Module Tools tested successfully.\n"
                                            "Module Coordination tested successfully.\n"
                                            "Module Bitboard tested successfully.\n"
                                            "Module Position tested successfully.\n"
                                            "Module Fen tested successfully.\n"
                                            "Module Movegeneration tested successfully.\n"
                                            "Module Hash tested successfully.\n"
                                            "Module Matesearch tested successfully.\n"
                                            "Module Search tested successfully.\n"
                                            "Module Pgn tested successfully.\n"
                                            "Module Evaluation tested successfully.\n"
                                            "Module Xboard tested successfully.\n"
                                            "Module Tablebase tested successfully.\n";
