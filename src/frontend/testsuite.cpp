#include "frontend/testsuite.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/io.h"
#include "core/move.h"
#include "core/tools.h"
#include "evaluation/evaluation.h"
#include "evaluation/kingsafety.h"
#include "evaluation/pawns.h"
#include "frontend/entry.h"
#include "frontend/gamerecord.h"
#include "frontend/gosetup.h"
#include "frontend/pgn.h"
#include "frontend/uci.h"
#include "search/coordination.h"
#include "search/searchcontext.h"

constexpr int64_t TEST_TIME_LIMIT_MS = 60000;
// Values above this are mates; a mate for black turns to White's view as 1 - value.
constexpr int TEST_MATE_VALUE_LIMIT = 20000;
constexpr int64_t KNPS_REPORT_MS = 1000;

// The run's template context and task. The context is large, so both live
// here rather than on the main thread's stack; one run at a time.
static SearchContext testTemplateContext;
static SearchTask testSearchTask;

void searchAndWait(SearchTask* task)
{
    startSearchThreads(task);
    waitForSearchThreads();
}

bool isSolutionMove(SearchTask* task)
{
    searchAndWait(task);
    int index;
    return findMoveInList(&task->solutionMoves, task->result, &index);
}

bool areAllMatesFound(SearchTask* task)
{
    searchAndWait(task);
    if (task->mateResult.count != task->solutionMoves.count)
        return false;
    int index;
    for (int i = 0; i < task->solutionMoves.count; i++)
        if (!findMoveInList(&task->mateResult, task->solutionMoves.moves[i], &index))
            return false;
    return true;
}

// The evaluation needs caches; no search runs now, so thread 0's serve.
bool evaluateTestPosition(SearchTask* task)
{
    SearchContext* context = task->templateContext;
    resetSearchContext(context);
    EvaluationState state;
    evaluatePosition(&context->rootPosition, &state, pawnHashTables[0], evalHashTables[0]);
    return true;
}

void printTestProgress(int depth, int64_t elapsedMs, const char* pvText, int value, uint64_t nodes,
                       int colour)
{
    // Whole seconds as hours, minutes and seconds.
    char timeText[DURATION_TEXT_SIZE];
    formatDuration(elapsedMs / 1000, timeText);
    char nodesText[THOUSANDS_TEXT_SIZE];
    formatWithThousands(nodes, nodesText);
    // The value from White's side.
    if (colour == BLACK)
        value = value <= TEST_MATE_VALUE_LIMIT ? -value : 1 - value;
    // As pawns or a mate distance.
    char scoreText[SCORE_TEXT_SIZE];
    formatScore(value, scoreText);
    logLine("%d: %s %s (%s) %s\n", depth, timeText, pvText, scoreText, nodesText);
}

void handleTestSearchEvent(int event, SearchContext* context)
{
    if (event == searchFinished) {
        int64_t ms = context->finishProcessTime - context->startProcessTime;
        uint64_t nodes = getTotalNodeCount();
        logLine("%llu nodes in %lld msec\n", (unsigned long long)nodes, (long long)ms);
        if (ms > KNPS_REPORT_MS)
            logLine("%lld knps\n", (long long)(nodes / (uint64_t)ms));
    } else if (event == newBestMove) {
        char* text = formatPvAsSan(context);
        printTestProgress(context->iteration, getTimeMs() - context->startTime, text,
                          context->principalVariation.value, (uint64_t)getNodeCount(context),
                          context->rootPosition.activeColor);
        free(text);
    }
}

int getMateProblemDepth(const char* white)
{
    const char* mark = strstr(white, "[#");
    if (mark == nullptr)
        return 0;
    // Optional blanks and sign, then digits; the value saturates long
    // before it could overflow and is then kept within what the mate
    // search holds.
    const char* p = mark + 2;
    while (isspace((unsigned char)*p))
        p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    int n = 0;
    for (; isdigit((unsigned char)*p); p++)
        if (n <= MAX_MATE_MOVES)
            n = n * 10 + (*p - '0');
    if (negative || n < 1)
        return 1;
    return n > MAX_MATE_MOVES ? MAX_MATE_MOVES : n;
}

// The first main-line move and every alternative chained from it through
// firstVariation, in that order; none without moves.
static void collectSolutions(const GameRecord* game, MoveList* solutions)
{
    solutions->count = 0;
    for (const MoveNode* node = game->firstNode;
         node != nullptr && solutions->count < MOVE_LIST_SIZE; node = node->firstVariation)
        solutions->moves[solutions->count++] = getNodeMove(node);
}

// The template for one test: the FEN tag's position (the start position
// when the tag gives none), the runner's time rules and event handler.
static void setUpTestContext(SearchContext* context, const GameRecord* game)
{
    if (setContextFromFen(context, game->tagValues[fenTag]) != 0)
        setContextFromFen(context, START_POSITION_FEN);
    context->targetTime = TEST_TIME_LIMIT_MS;
    context->maximumTime = TEST_TIME_LIMIT_MS;
    context->ponderMode = 0;
    context->expectedValue = 0;
    context->eventHandler = handleTestSearchEvent;
    context->collectLines = 1;
}

// Runs one test; true when it is solved. Unsolved ordinary tests are listed.
static bool runTest(SearchTask* task, const GameRecord* game, long long number,
                    StringBuffer* unsolved, uint64_t* nodes)
{
    // 1. The board before the first move.
    if (game->firstNode != nullptr)
        logPosition(&game->firstNode->positionBefore);
    // 2. The solutions and the position; the next search starts on cleared caches.
    collectSolutions(game, &task->solutionMoves);
    setUpTestContext(task->templateContext, game);
    task->newGameRequested = 1;
    // 3. A mate problem: solved when exactly the solutions mate in time.
    int mateMoves = getMateProblemDepth(game->tagValues[whiteTag]);
    if (mateMoves > 0) {
        task->type = mateProblemTask;
        task->mateMoves = mateMoves;
        bool solved = areAllMatesFound(task);
        *nodes += task->totalNodes;
        return solved;
    }
    // 4. An ordinary position, evaluated only with "-d" (neither solved nor listed).
    task->type = solutionCheckTask;
    task->mateMoves = 0;
    if (commandLineOptions.evaluateOnly) {
        evaluateTestPosition(task);
        return false;
    }
    bool solved = isSolutionMove(task);
    if (!solved)
        appendFormat(unsolved, "%lld ", number);
    *nodes += task->totalNodes;
    return solved;
}

int runTestSuite(const char* path)
{
    // 1. The file and its game index.
    PgnFile file;
    if (openPgnFile(&file, path) != 0)
        return -1;
    long long gameCount = (long long)file.gameCount;
    // 2. Announce the file and its game count.
    logLine("\nProcessing file '%s' [%lld game(s)]\n", path, gameCount);
    // 3. A cleared task on the runner's own template context; no move, no
    // solved test and no node counted yet.
    SearchTask* task = &testSearchTask;
    memset(task, 0, sizeof *task);
    task->templateContext = &testTemplateContext;
    task->result = NO_MOVE;
    task->threadCount = 1;
    int solved = 0;
    uint64_t nodes = 0;
    StringBuffer unsolved;
    initStringBuffer(&unsolved);
    // 4. One game at a time: read, tested and freed before the next.
    for (long long i = 1; i <= gameCount; i++) {
        GameRecord* game = loadPgnGame(&file, i);
        if (game == nullptr)
            continue;
        logLine("\n%lld (%lld): %s-%s\n", i, gameCount, game->tagValues[whiteTag],
                game->tagValues[blackTag]);
        if (runTest(task, game, i, &unsolved, &nodes))
            solved++;
        deleteGameRecord(game);
    }
    // 5. The summary: solved tests, all nodes searched, and the numbers of the
    // unsolved tests.
    char nodesText[THOUSANDS_TEXT_SIZE];
    formatWithThousands(nodes, nodesText);
    logLine("\nTestsuite '%s': %d/%lld solved, %s nodes\n", path, solved, gameCount, nodesText);
    logLine("Not solved: %s\n", unsolved.start);
    // 6. Release the list of unsolved tests and the file.
    free(unsolved.start);
    closePgnFile(&file);
    return 0;
}
