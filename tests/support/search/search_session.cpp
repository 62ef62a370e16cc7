/*
 * Checks the engine's printed output against a position kept in-process. readUntilBestmove gathers
 * the lines of one search; checkSearchOutput matches them against the expected formats and plays
 * their moves on copies of the root. Problems are returned as text, and an empty string means that
 * none was found. setTrackedPosition has to succeed before the other functions use the context.
 */
#include "search_session.h"

#include <cctype>
#include <regex>

#include "core/attacks.h"
#include "core/makemove.h"
#include "core/move.h"
#include "perft.h"
#include "search/searchcontext.h"
#include "uci_driver.h"

bool setTrackedPosition(TrackedPosition* tracked, const char* fen)
{
    // The context is created on the first call and reused for later positions.
    if (!tracked->context)
        tracked->context.reset(new SearchContext());
    return setContextFromFen(tracked->context.get(), fen) == 0;
}

Move findLegalMove(const TrackedPosition* tracked, const std::string& text)
{
    Move legal[PERFT_MOVE_CAPACITY];
    int count = generateLegalMoves(&tracked->context->board.position, legal);
    for (int i = 0; i < count; i++) {
        Move move = legal[i];
        // Each legal move is spelled out and compared with the text, so malformed text needs no
        // handling of its own: it just matches nothing.
        std::string name;
        name += (char)('a' + fileOf(getFromSquare(move)));
        name += (char)('1' + rankOf(getFromSquare(move)));
        name += (char)('a' + fileOf(getToSquare(move)));
        name += (char)('1' + rankOf(getToSquare(move)));
        // A promotion has to be named with its letter: e7e8 alone does not match e7e8q.
        switch (getPromotionPiece(move)) {
        case WHITE_QUEEN:
            name += 'q';
            break;
        case WHITE_ROOK:
            name += 'r';
            break;
        case WHITE_BISHOP:
            name += 'b';
            break;
        case WHITE_KNIGHT:
            name += 'n';
            break;
        default:
            break;
        }
        std::string lowered = text;
        // Lowering lets e7e8Q match e7e8q. The cast is needed because tolower is undefined for
        // negative character values other than EOF.
        for (char& c : lowered)
            c = (char)std::tolower((unsigned char)c);
        if (name == lowered)
            return move;
    }
    return NO_MOVE;
}

void playTrackedMove(TrackedPosition* tracked, Move move)
{
    SearchContext* context = tracked->context.get();
    makeMove(&context->board, move);
    // Re-rooted after every move, so games of any length stay within the plies.
    setContextPosition(context, &context->board.position);
}

int countLegalMoves(const TrackedPosition* tracked)
{
    Move legal[PERFT_MOVE_CAPACITY];
    return generateLegalMoves(&tracked->context->board.position, legal);
}

std::string getBestmoveText(const std::string& line)
{
    static const std::regex format("bestmove (\\S+)( ponder (\\S+))?");
    std::smatch match;
    // The whole line has to fit, so "bestmove e2e4 ponder e7e5" gives e2e4, while a line with
    // further text after that gives an empty string.
    return std::regex_match(line, match, format) ? match[1].str() : std::string();
}

bool readUntilBestmove(UciEngine* engine, int timeoutMs, std::vector<std::string>* lines)
{
    std::string line;
    for (;;) {
        // The timeout is passed anew for each line, so a search that keeps printing may take
        // longer than timeoutMs in total. On failure the lines read so far remain in *lines.
        if (!readUciLine(engine, &line, timeoutMs))
            return false;
        lines->push_back(line);
        if (line.rfind("bestmove", 0) == 0)
            return true;
    }
}

// Plays the blank-separated moves from the root; empty when all are legal.
static std::string checkLine(const TrackedPosition* root, const std::string& moves)
{
    TrackedPosition walk;
    // The moves are played on a copy of the context, so the root still stands for the next line to
    // be checked.
    walk.context.reset(new SearchContext(*root->context));
    size_t start = 0;
    while (start < moves.size()) {
        size_t end = moves.find(' ', start);
        if (end == std::string::npos)
            end = moves.size();
        // Two blanks in a row give an empty text here, which is reported as an illegal move.
        std::string text = moves.substr(start, end - start);
        Move move = findLegalMove(&walk, text);
        if (move == NO_MOVE)
            return "illegal move " + text + " in line " + moves;
        playTrackedMove(&walk, move);
        start = end + 1;
    }
    return "";
}

std::string checkSearchOutput(const std::vector<std::string>& lines, const TrackedPosition* root)
{
    static const std::string MOVE = "[a-h][1-8][a-h][1-8][QRBN]?";
    // The moves are optional. A line without them has two blanks between pv and score and leaves
    // match[1] empty, which checkLine accepts.
    static const std::regex pvFormat("info depth \\d+ seldepth \\d+ time \\d+ nodes \\d+ pv ((" +
                                     MOVE + ")( " + MOVE +
                                     ")*)? score (cp -?\\d+|mate -?\\d+) tbhits \\d+");
    static const std::regex currentFormat("info depth \\d+ seldepth \\d+ currmove (" + MOVE +
                                          ") currmovenumber \\d+");
    static const std::regex statisticsFormat(
        "info time \\d+ nodes \\d+ nps \\d+ hashfull \\d+ tbhits \\d+");
    static const std::regex bestFormat("bestmove (" + MOVE + "|0000)( ponder (" + MOVE + "))?");
    if (lines.empty())
        return "no output";
    // The last line is left for the bestmove check below. A bestmove that comes earlier fits none
    // of the three formats and is reported as unexpected.
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        const std::string& line = lines[i];
        std::smatch match;
        if (std::regex_match(line, match, pvFormat)) {
            std::string problem = checkLine(root, match[1].str());
            if (!problem.empty())
                return problem;
        } else if (std::regex_match(line, match, currentFormat)) {
            // The current move is looked up at the root and not played, as it is a root move.
            if (findLegalMove(root, match[1].str()) == NO_MOVE)
                return "illegal current move: " + line;
        } else if (!std::regex_match(line, statisticsFormat)) {
            return "unexpected line: " + line;
        }
    }
    std::smatch match;
    const std::string& last = lines.back();
    if (!std::regex_match(last, match, bestFormat))
        return "no closing bestmove: " + last;
    std::string best = match[1].str();
    if (best == "0000")
        return countLegalMoves(root) == 0 ? "" : "null move answered where moves are legal";
    // The ponder move is legal only after the best move, so both are checked as one line:
    // "bestmove e2e4 ponder e7e5" becomes "e2e4 e7e5".
    std::string line = best;
    if (match[3].matched)
        line += " " + match[3].str();
    std::string problem = checkLine(root, line);
    return problem.empty() ? "" : "bestmove: " + problem;
}
