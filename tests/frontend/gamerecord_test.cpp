/*
 * Checks the game record, a doubly linked list of move nodes together with a table of PGN tags.
 * Moves given as coordinate text are parsed and appended, and the resulting position is read back
 * by building a search context from the record, so the tests cover both the links and the chess
 * rules behind them. A refused move has to leave both ends of the list as they were. The starting
 * position comes from the FEN and SetUp tags, which a test sets after filling the record and
 * before appending. Records that took moves give their nodes back before they go out of scope.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "build_budget.h"
#include "core/fen.h"
#include "core/move.h"
#include "frontend/gamerecord.h"
#include "frontend/gosetup.h"
#include "frontend/uci.h"
#include "perft.h"
#include "search/searchcontext.h"

namespace {

// A zeroed record with every tag filled, so a reset that touches the wrong
// tag shows.
void fillRecord(GameRecord* record)
{
    memset(record, 0, sizeof *record);
    for (int i = 0; i < PGN_TAG_COUNT; i++)
        snprintf(record->tagValues[i], PGN_TAG_SIZE, "tag %s", pgnTagNames[i]);
    // Runs after the tags are filled, so it meets real text: FEN and SetUp must come out empty
    // while the other tags keep theirs.
    resetGameRecord(record);
}

// Sets both tags because a FEN counts only while SetUp is "1". The copy has no bound, so the text
// must fit a tag value of PGN_TAG_SIZE bytes with its terminator.
void setFen(GameRecord* record, const char* fen)
{
    strcpy(record->tagValues[fenTag], fen);
    strcpy(record->tagValues[setUpTag], "1");
}

// Gives the position after the last move, or the starting position if the record has no moves, by
// way of a search context rather than the nodes themselves.
std::string currentFen(const GameRecord* record)
{
    SearchContext context;
    EXPECT_EQ(setContextFromGame(&context, record), 0);
    char fen[FEN_BUFFER_SIZE];
    writeFen(&context.board.position, fen);
    return fen;
}

Move parseMove(const char* text) { return parseCoordinateMove(text); }

// Follows nextNode only, so moves in variations hanging on a node are not collected.
std::vector<Move> mainLine(const GameRecord* record)
{
    std::vector<Move> moves;
    for (const MoveNode* node = record->firstNode; node != nullptr; node = node->nextNode)
        moves.push_back(getNodeMove(node));
    return moves;
}

const char* const START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

} // namespace

TEST(GameRecord, FreshRecordStartsFromStartPositionOrItsFen)
{
    GameRecord record;
    fillRecord(&record);
    EXPECT_EQ(currentFen(&record), START_FEN);
    // A FEN tag without the SetUp value is not used.
    strcpy(record.tagValues[fenTag], "4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    EXPECT_EQ(currentFen(&record), START_FEN);
    strcpy(record.tagValues[setUpTag], "1");
    EXPECT_EQ(currentFen(&record), "4k3/8/8/8/8/8/8/4K2R w K - 0 1");
}

TEST(GameRecord, LegalMovesAppendAndLinkInOrder)
{
    GameRecord record;
    fillRecord(&record);
    const char* moves[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"};
    MoveNode* previous = nullptr;
    for (const char* text : moves) {
        ASSERT_EQ(appendGameMove(&record, parseMove(text)), 0) << text;
        ASSERT_NE(record.lastNode, nullptr);
        EXPECT_EQ(record.lastNode->previousNode, previous);
        EXPECT_EQ(record.lastNode->nextNode, nullptr);
        if (previous == nullptr)
            EXPECT_EQ(record.firstNode, record.lastNode); // first move: both ends
        else
            EXPECT_EQ(previous->nextNode, record.lastNode);
        previous = record.lastNode;
    }
    std::vector<Move> expected;
    for (const char* text : moves)
        expected.push_back(parseMove(text));
    EXPECT_EQ(mainLine(&record), expected);
    // Each node holds the position before its move.
    EXPECT_EQ(record.firstNode->positionBefore.board[E2], WHITE_PAWN);
    // This node was made for f1b5, so its stored board still has the bishop on f1.
    EXPECT_EQ(record.lastNode->positionBefore.board[F1], WHITE_BISHOP);
    // Five half-moves were played. The half-move clock is 3 because g1f3, b8c6 and f1b5 follow the
    // last pawn move, and the move number is 3 because it rises after each of Black's two moves.
    EXPECT_EQ(currentFen(&record),
              "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3");
    releaseGameRecord(&record);
}

TEST(GameRecord, IllegalMovesAreRefusedAndLeaveTheRecordUnchanged)
{
    struct Case {
        const char* fen;
        const char* move;
    };
    const Case cases[] = {
        {START_FEN, "e2e5"},                           // pawn too far
        {START_FEN, "e7e5"},                           // not the side to move
        {START_FEN, "f1c4"},                           // blocked bishop
        {START_FEN, "a1a1"},                           // null move
        {START_FEN, "e1g1"},                           // castling through pieces
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", "e1g1"},    // castling without the right
        {"4k3/8/8/8/8/5r2/8/4K2R w K - 0 1", "e1g1"},  // castling through check
        {"4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1", "e2d3"}, // pinned bishop
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", "e5d6"},  // en passant without the square
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7a8"},    // promotion without a piece
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "e1e2q"},    // promotion letter on a king move
        {"4k3/8/8/8/8/8/8/3qK3 w - - 0 1", "e1e2"},    // into check
    };
    for (const Case& c : cases) {
        GameRecord record;
        fillRecord(&record);
        setFen(&record, c.fen);
        // The position has legal moves, so a refusal is the move's own.
        std::vector<Move> legal(PERFT_MOVE_CAPACITY);
        SearchContext context;
        ASSERT_EQ(setContextFromGame(&context, &record), 0);
        ASSERT_GT(generateLegalMoves(&context.board.position, legal.data()), 0) << c.fen;
        EXPECT_EQ(appendGameMove(&record, parseMove(c.move)), -1) << c.fen << " " << c.move;
        // The record was empty before the attempt, so a refused move must not leave a node at
        // either end.
        EXPECT_EQ(record.firstNode, nullptr);
        EXPECT_EQ(record.lastNode, nullptr);
        releaseGameRecord(&record);
    }
    // On a record with moves: the last node stays the last.
    GameRecord record;
    fillRecord(&record);
    ASSERT_EQ(appendGameMove(&record, parseMove("e2e4")), 0);
    MoveNode* last = record.lastNode;
    // The square e5 is empty and the pawn could step there on White's turn, so only the side to
    // move makes this illegal.
    EXPECT_EQ(appendGameMove(&record, parseMove("e4e5")), -1); // black to move
    EXPECT_EQ(record.lastNode, last);
    EXPECT_EQ(record.firstNode, last);
    EXPECT_EQ(last->nextNode, nullptr);
    releaseGameRecord(&record);
}

TEST(GameRecord, AFenTagThatCannotBeSearchedTakesNoMove)
{
    const char* fens[] = {"", "8/8/8/8/8/8/8/8 w - - 0 1", "not a fen",
                          "4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1" /* side not to move in check */};
    for (const char* fen : fens) {
        GameRecord record;
        fillRecord(&record);
        setFen(&record, fen);
        // In the last position e1d1 is an ordinary king step, so its refusal comes from the
        // position and not from the move.
        EXPECT_EQ(appendGameMove(&record, parseMove("e1d1")), -1) << fen;
        EXPECT_EQ(record.firstNode, nullptr);
    }
}

// The accepted coordinate texts of a position are exactly its legal moves:
// over every text a piece of the side to move could name (with and without
// a promotion letter), the count matches the published perft count.
TEST(GameRecord, AcceptedMovesMatchPublishedMoveCounts)
{
    std::vector<PerftRecord> records = readPerftRecords();
    // Without a minimum, an empty or shortened list would let the loop below pass while checking
    // little or nothing.
    ASSERT_GE(records.size(), 50u);
    // A step of 10 takes records 0, 10, 20 and so on, which is still at least five positions out
    // of 50.
    const size_t step = perBuild<size_t>(1, 10, 10, 1);
    const char promotions[] = {0, 'q', 'r', 'b', 'n'};
    for (size_t r = 0; r < records.size(); r += step) {
        GameRecord record;
        fillRecord(&record);
        setFen(&record, records[r].fen.c_str());
        SearchContext context;
        ASSERT_EQ(setContextFromGame(&context, &record), 0) << records[r].fen;
        uint64_t accepted = 0;
        for (int from = 0; from < 64; from++) {
            int piece = context.board.position.board[from];
            if (piece == NO_PIECE || colourOf(piece) != context.board.position.activeColor)
                continue;
            for (int to = 0; to < 64; to++) {
                for (char letter : promotions) {
                    // File 4 and rank 1 give "e2". A letter of 0 ends the text after four
                    // characters, and the final 0 ends it after five.
                    char text[6] = {(char)('a' + fileOf(from)),
                                    (char)('1' + rankOf(from)),
                                    (char)('a' + fileOf(to)),
                                    (char)('1' + rankOf(to)),
                                    letter,
                                    0};
                    if (appendGameMove(&record, parseCoordinateMove(text)) != 0)
                        continue;
                    accepted++;
                    // Undo the append so the next text meets the same position.
                    freeMoveNodes(record.firstNode);
                    // Freeing takes a node and not the record, so both ends are cleared by hand;
                    // otherwise the next append would link to freed memory. The tags stay in
                    // place, so the FEN need not be set again.
                    record.firstNode = record.lastNode = nullptr;
                }
            }
        }
        // The first count is the number of legal moves at depth one. A promotion to one square
        // adds four, one for each letter, so accepting it without a letter, or accepting a letter
        // on another move, would make the total too high.
        EXPECT_EQ(accepted, records[r].counts[0]) << records[r].fen;
    }
}

TEST(GameRecord, ReleaseKeepsEveryTagButFenAndSetUp)
{
    GameRecord record;
    fillRecord(&record);
    setFen(&record, "4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    ASSERT_EQ(appendGameMove(&record, parseMove("e1g1")), 0);
    ASSERT_EQ(appendGameMove(&record, parseMove("e8d8")), 0);
    // The texts are heap copies and not literals because they are handed to the record, which is
    // released below.
    record.moveText = strdup("1. O-O Kd8");
    record.firstNode->commentText = strdup("castles");
    record.firstNode->nagText = strdup("$1 $14");
    // A variation hanging on the first move is freed with it.
    record.firstNode->firstVariation = createMoveNode(&record.firstNode->positionBefore, nullptr);
    releaseGameRecord(&record);
    resetGameRecord(&record);
    EXPECT_EQ(record.moveText, nullptr);
    EXPECT_EQ(record.firstNode, nullptr);
    EXPECT_EQ(record.lastNode, nullptr);
    for (int i = 0; i < PGN_TAG_COUNT; i++) {
        // These are the only two tags describing a starting position; left behind, they would make
        // the next game begin from the old one.
        if (i == fenTag || i == setUpTag)
            EXPECT_STREQ(record.tagValues[i], "") << pgnTagNames[i];
        else
            EXPECT_EQ(std::string(record.tagValues[i]), std::string("tag ") + pgnTagNames[i]);
    }
}

TEST(GameRecord, NodesStartEmptyAndPromotionsKeepTheWhitePieceCode)
{
    GameRecord record;
    fillRecord(&record);
    setFen(&record, "4k3/8/8/8/8/8/p7/4K3 b - - 0 1");
    // An empty position is enough here, since only the node's own starting values are examined.
    Position before = {};
    MoveNode* fresh = createMoveNode(&before, nullptr);
    // Zero is a valid square index, so -1 marks a node that has no move yet.
    EXPECT_EQ(fresh->fromSquare, -1);
    EXPECT_EQ(fresh->toSquare, -1);
    EXPECT_EQ(fresh->promotionPiece, 0);
    EXPECT_EQ(fresh->nextNode, nullptr);
    EXPECT_EQ(fresh->firstVariation, nullptr);
    EXPECT_EQ(fresh->commentText, nullptr);
    EXPECT_EQ(fresh->nagText, nullptr);
    // This node was never linked into the record, so releasing the record would not reach it.
    freeMoveNodes(fresh);

    // Upper and lower case letters are mixed on purpose, as both must be accepted.
    const struct {
        const char* text;
        int code;
    } promotions[] = {{"a2a1q", WHITE_QUEEN},
                      {"a2a1R", WHITE_ROOK},
                      {"a2a1b", WHITE_BISHOP},
                      {"a2a1N", WHITE_KNIGHT}};
    for (const auto& p : promotions) {
        ASSERT_EQ(appendGameMove(&record, parseMove(p.text)), 0) << p.text;
        Move move = getNodeMove(record.lastNode);
        // Bits 12 to 15 of a move hold the promotion piece, as a white code even when Black
        // promotes.
        EXPECT_EQ((int)((move >> 12) & 15), p.code) << p.text;
        EXPECT_EQ(getFromSquare(move), A2);
        EXPECT_EQ(getToSquare(move), A1);
        // The black pawn became a black piece.
        SearchContext context;
        ASSERT_EQ(setContextFromGame(&context, &record), 0);
        // Adding BLACK turns the white code into the black piece, so "a2a1q" stores WHITE_QUEEN in
        // the move but puts WHITE_QUEEN + BLACK on a1.
        EXPECT_EQ(context.board.position.board[A1], p.code + BLACK);
        releaseGameRecord(&record);
        // The same record serves the next letter, so the position with the pawn on a2 is put back
        // before another append.
        setFen(&record, "4k3/8/8/8/8/8/p7/4K3 b - - 0 1");
    }
}
