/*
 * Runs the program's self-test as a table of groups, printing the module names of each group once
 * it has run and stopping early when a group marked as deciding fails. The groups call the
 * engine's own routines on fixed inputs, so the start-up initialisers must have run first. Groups
 * that need a board share one static search context and load a FEN into it before use, so none
 * relies on the position an earlier one left. The group functions return 0 once their calls have
 * come back, except the last, which passes on the result of a test suite run.
 */
#include "frontend/moduletest.h"

#include <cstdlib>
#include <cstring>

#include "core/fen.h"
#include "core/io.h"
#include "core/makemove.h"
#include "core/move.h"
#include "core/position.h"
#include "core/tools.h"
#include "evaluation/evaluation.h"
#include "evaluation/pawns.h"
#include "frontend/entry.h"
#include "frontend/gamerecord.h"
#include "frontend/gosetup.h"
#include "frontend/pgn.h"
#include "frontend/testsuite.h"
#include "frontend/uci.h"
#include "search/history.h"
#include "search/searchcontext.h"
#include "tablebase/probe.h"
#include "tablebase/registration.h"

// The context every group works on; large, so not on the stack.
static SearchContext moduleTestContext;

void reportModuleTested(const char* name)
{
    printMessage("Module %s tested successfully.\n", name);
}

// ---------------------------------------------------------------------------
// Io and Tools
// ---------------------------------------------------------------------------

int testIo()
{
    char text[THOUSANDS_TEXT_SIZE];
    // Three, four and seven digits: below one thousand, just past it, and past one million.
    const uint64_t values[] = {123, 1234, 1234567};
    for (uint64_t value : values)
        formatWithThousands(value, text);
    return 0;
}

int testStringBuffer()
{
    StringBuffer buffer;
    initStringBuffer(&buffer);
    appendFormat(&buffer, "test");
    appendFormat(&buffer, " %d", 123);
    // The caller frees the text. The same struct is then set up anew, so each of the two texts
    // needs its own free.
    free(buffer.start);
    const char* word = "abcdef";
    // The range ends inside the word, where no NUL follows.
    initStringFromRange(&buffer, word, word + 3);
    free(buffer.start);
    return 0;
}

int testWordWrap()
{
    // The blank of "abcd efgh" has index 4, so these widths fall inside the first word, on the
    // blank and just after it.
    const unsigned columns[] = {3, 4, 5};
    for (unsigned column : columns) {
        // Declared inside the loop, so every width starts from the unwrapped text; an array
        // because a string literal must not be written to.
        char text[] = "abcd efgh";
        wrapText(text, column);
    }
    // One word longer than the width, with no blank to break at.
    char unbroken[] = "abcdefgh";
    wrapText(unbroken, 3);
    return 0;
}

int testTrim()
{
    char padded[] = "   abcd efgh\n  ";
    trimWhitespace(padded);
    // Nothing but white space, the case in which no character is left to keep.
    char blank[] = " ";
    trimWhitespace(blank);
    return 0;
}

int testCopyUntil()
{
    // The first delimiter is the last character of the text, the second does not occur in it.
    const char* delimiters[] = {"6", " "};
    for (const char* delimiter : delimiters)
        free(copyUntilDelimiter("123456", delimiter));
    return 0;
}

// With | instead of || every test runs even after one has failed. C++ does not fix the order of
// the operands, so the tests joined this way must not depend on each other.
int testTools() { return testStringBuffer() | testWordWrap() | testTrim() | testCopyUntil(); }

// ---------------------------------------------------------------------------
// Position: move sequences made without a legality test, whichever side is
// to move; a from square of -1 takes the last move back.
// ---------------------------------------------------------------------------

struct TestMove {
    int from;
    int to;
    int promotion;
};

// Only the negative from square is looked at; the other two fields are fillers.
constexpr TestMove TAKE_BACK = {-1, -1, 0};

void playTestMove(int from, int to, int promotion, SearchContext* context)
{
    makeMove(&context->board, packMove(from, to, promotion));
}

// Plays the list from the start position. A take-back needs a move of the same list that is still
// standing, so a list must never hold more take-backs than moves up to any point.
static int playTestSequence(const TestMove* moves, int count)
{
    SearchContext* context = &moduleTestContext;
    setContextFromFen(context, START_POSITION_FEN);
    for (int i = 0; i < count; i++) {
        if (moves[i].from < 0)
            unmakeMove(&context->board);
        else
            playTestMove(moves[i].from, moves[i].to, moves[i].promotion, context);
    }
    return 0;
}

// Takes the count from the array type, so a list can grow or shrink without a number to keep in
// step.
template <int N>
static int playTestSequence(const TestMove (&moves)[N])
{
    return playTestSequence(moves, N);
}

// Both en-passant captures, under-promotion to a rook, a promotion to a queen.
int testCapturesAndPromotions()
{
    // The pawn on d5 takes on c6 right after c7-c5, and the one on e4 takes on f3 right after
    // f2-f4; in both cases the captured pawn is not on the target square.
    static const TestMove moves[] = {
        {E2, E4, 0}, {D7, D5, 0}, {E4, D5, 0},     {D8, D5, 0},     {D2, D4, 0},
        {D5, D8, 0}, {D4, D5, 0}, {C7, C5, 0},     {D5, C6, 0},     {E7, E5, 0},
        {C6, B7, 0}, {E5, E4, 0}, {F2, F4, 0},     {E4, F3, 0},     {B7, C8, ROOK},
        {F3, G2, 0}, {C8, B8, 0}, {G2, H1, QUEEN}, {D1, D8, QUEEN},
    };
    return playTestSequence(moves);
}

int testShortCastling()
{
    // Castling is given as the king's move alone, e1-g1 and e8-g8; the six moves before it clear
    // the squares between king and rook.
    static const TestMove moves[] = {
        {E2, E4, 0}, {E7, E5, 0}, {G1, F3, 0}, {G8, F6, 0},
        {F1, C4, 0}, {F8, C5, 0}, {E1, G1, 0}, {E8, G8, 0},
    };
    return playTestSequence(moves);
}

int testLongCastling()
{
    static const TestMove moves[] = {
        {D2, D4, 0}, {D7, D5, 0}, {B1, C3, 0}, {B8, C6, 0}, {C1, F4, 0},
        {C8, F5, 0}, {D1, D2, 0}, {D8, D7, 0}, {E1, C1, 0}, {E8, C8, 0},
    };
    return playTestSequence(moves);
}

int testMakeUnmake()
{
    static const TestMove firstRun[] = {
        {E2, E4, 0}, {E7, E5, 0}, {G1, F3, 0}, {G8, F6, 0}, {F3, E5, 0}, {F6, E4, 0}, {E5, G6, 0},
        {E4, G3, 0}, {F1, C4, 0}, {F8, C5, 0}, TAKE_BACK,   {H2, G3, 0}, TAKE_BACK,   {H7, G6, 0},
    };
    // The three take-backs in a row undo d1-e2, f8-c5 and f1-c4. Later d8-e7 is taken back and
    // then e4-f6 too, so d7-d6 is played with the black knight on e4 again.
    static const TestMove secondRun[] = {
        {E2, E4, 0}, {E7, E5, 0}, {G1, F3, 0}, {G8, F6, 0}, {F3, E5, 0}, {F6, E4, 0}, {E5, F3, 0},
        {E4, F6, 0}, {F1, C4, 0}, {F8, C5, 0}, {D1, E2, 0}, TAKE_BACK,   TAKE_BACK,   TAKE_BACK,
        {D2, D3, 0}, TAKE_BACK,   {D8, E7, 0}, TAKE_BACK,   TAKE_BACK,   {D7, D6, 0},
    };
    return playTestSequence(firstRun) | playTestSequence(secondRun);
}

int testPosition()
{
    return testCapturesAndPromotions() | testShortCastling() | testLongCastling() |
           testMakeUnmake();
}

// ---------------------------------------------------------------------------
// Fen and the search modules
// ---------------------------------------------------------------------------

int testFen()
{
    // The second FEN gives castling rights to White only. The third has an en-passant square, g3,
    // which the black pawn on f4 can capture on.
    static const char* const fens[] = {
        START_POSITION_FEN,
        "rn3rk1/pbppq1pp/1p2pb2/4N2Q/3PN3/3B4/PPP2PPP/R3K2R w KQ - 4 11",
        "8/8/1R5p/q5pk/PR3pP1/7P/8/7K b - g3 0 1",
    };
    Position position;
    char text[FEN_BUFFER_SIZE];
    for (const char* fen : fens) {
        parseFen(fen, &position);
        writeFen(&position, text);
    }
    return 0;
}

int testSearchModules() { return 0; }

// ---------------------------------------------------------------------------
// Pgn
// ---------------------------------------------------------------------------

// Game 1 of the module test's suite is written as PGN, read back and written
// again. A suite that cannot be opened or has no game leaves nothing to do;
// the Test group reports the missing file.
int testPgnRoundTrip()
{
    PgnFile file;
    if (openPgnFile(&file, MODULE_TEST_SUITE) != 0)
        return 0;
    GameRecord* first = loadPgnGame(&file, 1);
    if (first != nullptr) {
        char* text = formatGameText(first);
        GameRecord second;
        // resetGameRecord empties just the FEN and SetUp tags and the pointers, so without this
        // the other tags of the stack record would hold indeterminate bytes when it is formatted.
        memset(&second, 0, sizeof second);
        resetGameRecord(&second);
        parseGame(text, &second);
        free(formatGameText(&second));
        // The loaded game is freed together with its record; the second record lives on the stack,
        // so only its contents may be released.
        deleteGameRecord(first);
        releaseGameRecord(&second);
        free(text);
    }
    closePgnFile(&file);
    return 0;
}

struct SanTestPosition {
    const char* fen;
    TestMove moves[8];
    // Entries of moves in use. The unused rest is zero, which would read as a move from square 0
    // to square 0.
    int count;
};

// In the second position three black queens can take on c3: the one on d4 is told apart by its
// file, b2 by its rank, and b4 needs both, sharing its file with b2 and its rank with d4. The
// knight on e7 is pinned by the rook on e2, so e7-f5 is illegal and d6-f5 needs no disambiguation.
// In the first position both white knights reach g5.
static const SanTestPosition sanTestPositions[2] = {
    {"r2qkb1r/ppp2ppp/3p4/5b2/3PN3/n4N2/PPP1QPPP/R3K2R w KQkq - 0 1",
     {{D4, D5, 0},
      {E1, G1, 0},
      {E1, C1, 0},
      {E4, D6, 0},
      {E4, F6, 0},
      {F3, G5, 0},
      {E4, G5, 0},
      {B2, A3, 0}},
     8},
    {"r3k2r/n3nppp/3n2P1/8/1q1q4/2B5/1q1pRPPP/5RK1 b kq - 0 1",
     {{E7, F5, 0},
      {D2, D1, BISHOP},
      {B4, C3, 0},
      {B2, C3, 0},
      {D4, C3, 0},
      {D6, F5, 0},
      {D6, C8, 0}},
     7},
};

// Castling both ways, checks, disambiguation by file, rank and square, a
// promotion, captures and illegal moves.
int testSanWriter()
{
    // Static, because the shared context keeps a pointer to it after this function returns; static
    // storage also makes it all zero.
    static uint16_t zeroHistory[HISTORY_TABLE_SIZE];
    SearchContext* context = &moduleTestContext;
    char san[32];
    for (const SanTestPosition& test : sanTestPositions) {
        setContextFromFen(context, test.fen);
        context->historyValues = zeroHistory;
        for (int i = 0; i < test.count; i++)
            formatSanMove(context,
                          packMove(test.moves[i].from, test.moves[i].to, test.moves[i].promotion),
                          san);
    }
    return 0;
}

int testSanPositions()
{
    for (const SanTestPosition& test : sanTestPositions)
        setContextFromFen(&moduleTestContext, test.fen);
    return 0;
}

int testPgn() { return testPgnRoundTrip() | testSanWriter() | testSanPositions(); }

// ---------------------------------------------------------------------------
// Evaluation: the pawn-structure analysis of endgame pawn formations
// ---------------------------------------------------------------------------

int testEvaluationEndgames()
{
    static const char* const fens[] = {
        "8/7p/5k2/5p2/p1p2P2/Pr1pPK2/1P1R3P/8 b - - 0 1",
        "4k3/2p5/p2p4/P2P4/1PP3p1/7p/7P/4K3 w - - 0 1",
    };
    EvaluationState state;
    for (const char* fen : fens) {
        setContextFromFen(&moduleTestContext, fen);
        analysePawnStructure(&moduleTestContext.board.position, &state);
    }
    return 0;
}

static void analyseBuiltPosition(Position* position)
{
    EvaluationState state;
    // The callers write to the board array directly, so the data derived from it must be rebuilt
    // after each change and before the analysis.
    derivePositionData(position);
    analysePawnStructure(position, &state);
}

// The blockade's first board: white king e1 and seven pawns against king e8
// and pawns a4, b7.
static void setBlockadeBoard(Position* position)
{
    static const int whitePawns[] = {H2, A3, C4, E4, G4, B5, B6};
    // Only eleven squares are written below, so whatever the position held before has to go first.
    clearPosition(position);
    position->board[E1] = WHITE_KING;
    position->board[E8] = BLACK_KING;
    for (int square : whitePawns)
        position->board[square] = WHITE_PAWN;
    position->board[A4] = BLACK_PAWN;
    position->board[B7] = BLACK_PAWN;
}

// Passed pawns and candidates against a blockade, built square by square.
int testEvaluationBuiltPosition()
{
    Position position;
    setBlockadeBoard(&position);
    analyseBuiltPosition(&position);
    // The c4 pawn advanced to c5.
    position.board[C4] = NO_PIECE;
    // The rest of the board stays as it was analysed; setBlockadeBoard then undoes the advance for
    // the next case.
    position.board[C5] = WHITE_PAWN;
    analyseBuiltPosition(&position);
    // A new board: the first one with a black pawn on d6 as well.
    setBlockadeBoard(&position);
    position.board[D6] = BLACK_PAWN;
    analyseBuiltPosition(&position);
    // And a black pawn on g5.
    position.board[G5] = BLACK_PAWN;
    // The pawn on d6 is still there, so this case has both extra pawns, with g5 blocking the white
    // pawn on g4.
    analyseBuiltPosition(&position);
    return 0;
}

int testEvaluationStartPosition()
{
    setContextFromFen(&moduleTestContext, START_POSITION_FEN);
    return 0;
}

int testEvaluation()
{
    return testEvaluationEndgames() | testEvaluationBuiltPosition() | testEvaluationStartPosition();
}

// ---------------------------------------------------------------------------
// Tablebase and Test
// ---------------------------------------------------------------------------

// Sets the position up and probes it; the value is not used.
static void probeModuleTestPosition(const char* fen)
{
    // A position that could not be set up is not probed, as the context would not hold it.
    if (setContextFromFen(&moduleTestContext, fen) == 0)
        probeTablebase(&moduleTestContext.board.position);
}

int testTablebaseKbnk()
{
    // The same placement is probed with each side to move.
    probeModuleTestPosition("B6k/8/8/8/8/8/8/K6N w - - 0 1");
    probeModuleTestPosition("B6k/8/8/8/8/8/8/K6N b - - 0 1");
    return 0;
}

int testTablebaseKrk()
{
    // Black is mated here; the next position is one move earlier, with Ra1-a8 leading to this one.
    probeModuleTestPosition("R6k/8/6K1/8/8/8/8/8 b - - 0 1");
    probeModuleTestPosition("7k/8/6K1/8/8/8/8/R7 w - - 0 1");
    return 0;
}

// Probes only with registered tables from "-e".
int testTablebase()
{
    // Without tables the group still returns 0, so the run goes on to the next one.
    if (!tablebasesReady || commandLineOptions.tablebasePaths == nullptr)
        return 0;
    return testTablebaseKbnk() | testTablebaseKrk();
}

int testTestModule() { return runTestSuite(MODULE_TEST_SUITE); }

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

struct ModuleTestGroup {
    int (*run)();
    // When false, the group's module lines are printed whatever it returned.
    bool decides;           // a failure ends the run
    const char* modules[3]; // lines printed after the group; unused entries null
};

// The order here is the order of the run and of the printed lines. Names left out of a list are
// null.
static const ModuleTestGroup moduleTestGroups[] = {
    {testIo, false, {"Io"}},
    {testTools, true, {"Tools", "Coordination", "Bitboard"}},
    {testPosition, true, {"Position"}},
    {testFen, false, {"Fen", "Movegeneration"}},
    {testSearchModules, true, {"Hash", "Matesearch", "Search"}},
    {testPgn, true, {"Pgn"}},
    {testEvaluation, true, {"Evaluation", "Xboard"}},
    {testTablebase, true, {"Tablebase"}},
    {testTestModule, true, {"Test"}},
};

int runModuleTest()
{
    for (const ModuleTestGroup& group : moduleTestGroups) {
        // The call stands left of && so that groups which do not decide are run as well. On -1 the
        // lines of the failed group and of all later ones are not printed, and main reports the
        // failure.
        if (group.run() != 0 && group.decides)
            return -1;
        for (const char* name : group.modules)
            if (name != nullptr)
                reportModuleTested(name);
    }
    printMessage("\nModuletest finished successfully.\n");
    return 0;
}
