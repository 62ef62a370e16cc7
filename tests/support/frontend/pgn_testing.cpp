/*
 * Turns move trees into text by following nextNode along a line and recursing into firstVariation
 * for the alternatives, so a test can compare a whole game as one string. Records read from a file
 * are returned as raw pointers after the file is closed, and the caller holds them until
 * deleteGameRecords.
 */
#include "pgn_testing.h"

#include <gtest/gtest.h>

#include "core/attacks.h"
#include "core/move.h"
#include "frontend/gamerecord.h"
#include "frontend/pgn.h"
#include "search/searchcontext.h"

std::string pgnFixturePath(const char* name)
{
    return std::string(TARVENDIL_SOURCE_DIR) + "/tests/data/pgn/" + name;
}

std::string coordinateMove(Move move)
{
    if (move == NO_MOVE)
        return "none";
    // Room for a two-character square name and the terminator that building a std::string from it
    // relies on.
    char from[3];
    char to[3];
    writeSquareName(getFromSquare(move), from);
    writeSquareName(getToSquare(move), to);
    std::string text = std::string(from) + to;
    switch (getPromotionPiece(move)) {
    case QUEEN:
        text += 'q';
        break;
    case ROOK:
        text += 'r';
        break;
    case BISHOP:
        text += 'b';
        break;
    case KNIGHT:
        text += 'n';
        break;
    case 0:
        break;
    default:
        text += '?';
        break;
    }
    return text;
}

std::string describeLine(const MoveNode* first)
{
    std::string text;
    for (const MoveNode* node = first; node != nullptr; node = node->nextNode) {
        if (!text.empty())
            text += ' ';
        text += coordinateMove(getNodeMove(node));
        if (node->commentText != nullptr)
            text += std::string("{") + node->commentText + "}";
        if (node->nagText != nullptr)
            text += std::string("[") + node->nagText + "]";
        // Alternatives to a move are written before the line goes on, and alternatives to those
        // nest inside: e2e4 (d2d4 (c2c4)) e7e5.
        if (node->firstVariation != nullptr)
            text += " (" + describeLine(node->firstVariation) + ")";
    }
    return text;
}

std::string describeMainLine(const MoveNode* first)
{
    std::string text;
    for (const MoveNode* node = first; node != nullptr; node = node->nextNode) {
        if (!text.empty())
            text += ' ';
        text += coordinateMove(getNodeMove(node));
    }
    return text;
}

int variationDepth(const MoveNode* first)
{
    int deepest = 0;
    for (const MoveNode* node = first; node != nullptr; node = node->nextNode) {
        if (node->firstVariation != nullptr) {
            // An alternative that hangs on another alternative counts one deeper, so e2e4 (d2d4
            // (c2c4)) gives 2.
            int depth = 1 + variationDepth(node->firstVariation);
            if (depth > deepest)
                deepest = depth;
        }
    }
    return deepest;
}

Position positionOf(const char* fen)
{
    SearchContext context;
    EXPECT_EQ(setContextFromFen(&context, fen), 0) << fen;
    return context.board.position;
}

std::vector<GameRecord*> loadAllGames(const std::string& path)
{
    std::vector<GameRecord*> games;
    PgnFile file;
    EXPECT_EQ(openPgnFile(&file, path.c_str()), 0) << path;
    // Games are numbered from 1 up to and including gameCount. A null result is kept too, so game
    // i is found at index i - 1.
    for (int64_t i = 1; i <= file.gameCount; i++)
        games.push_back(loadPgnGame(&file, i));
    closePgnFile(&file);
    return games;
}

void deleteGameRecords(std::vector<GameRecord*>& games)
{
    for (GameRecord* game : games)
        deleteGameRecord(game);
    games.clear();
}
