// Material table and endgame scale factors: one entry per pair of material
// codes, built at start-up, saying how far the endgame half of the score is
// trusted when a side is ahead, with a few endings refined from the board.
#pragma once

#include <cstdint>

#include "tarvendil.h"

struct Position;

// Material code of one colour, 9 bits: bit 0 queen present, bits 1-2 rooks
// (0..3), bit 3 a bishop on a light square, bit 4 a bishop on a dark square,
// bits 5-6 knights (0..3), bits 7-8 pawns (0..3); counts are capped at 3.
constexpr int MATERIAL_CODE_COUNT = 512;
constexpr int MATERIAL_LIGHT_BISHOP = 8;
constexpr int MATERIAL_DARK_BISHOP = 16;

// Endings whose scale is refined from the pawns and kings; the type belongs
// to the side judged ("us"), the other side is "them".
enum SpecialEndgame : int32_t {
    noSpecialEndgame = 0,
    pawnsOnly = 1,           // us: pawns, no piece
    twoKnightsVsPawns = 2,   // us: exactly two knights; them: pawns only
    bishopAndPawns = 3,      // us: one bishop and pawns
    rookPawnVsMinor = 4,     // us: rook and pawn; them: a bishop
    rookPawnVsRook = 5,      // us: rook and pawn; them: a rook, no bishop
    rookTwoPawnsVsRook = 6,  // us: rook and two pawns; them: a rook
    queenPawnVsQueen = 7,    // us: queen and pawn; them: a queen
    queenTwoPawnsVsQueen = 8 // us: queen and two pawns; them: a queen
};

// One entry per code pair; index 0 is white, 1 black.
struct MaterialInfo {
    uint8_t scale[2];       // 0 (draw) .. 16 (unscaled) when that side is ahead
    int32_t specialType[2]; // SpecialEndgame of that side
};

// The six fields of a material code.
struct MaterialCode {
    int queens;       // 0 or 1
    int rooks;        // 0..3
    int lightBishops; // 0 or 1
    int darkBishops;  // 0 or 1
    int knights;      // 0..3
    int pawns;        // 0..3
};

// Index = white code + 512 x black code.
extern MaterialInfo materialInfoTable[MATERIAL_CODE_COUNT * MATERIAL_CODE_COUNT];

// Fills every entry of materialInfoTable (once; later calls do nothing).
void fillMaterialTable();

void unpackMaterialCode(int code, MaterialCode* fields);
int packMaterialCode(const MaterialCode* fields);

// Both colours' material codes of the position as a materialInfoTable index.
unsigned getMaterialInfoIndex(const Position* position);

// Scale factor 0..16 for the side ahead: black when value < 0, else white.
int getScaleFactor(const Position* position, int value);

// The board-dependent factor of a special ending for the strong colour.
int getSpecialScaleFactor(const Position* position, int type, int colour);

// Table build steps, on unpacked codes.
bool hasMatingMaterial(const MaterialCode* us, const MaterialCode* them, int* type,
                       bool cancelFirst);
void cancelEqualMaterial(MaterialCode* us, MaterialCode* them);
int getPawnScale(const MaterialCode* us, const MaterialCode* them);
int getPawnlessScale(const MaterialCode* us, const MaterialCode* them);

// The king of the colour's opponent stands in front of the pawn (on its file
// or the two beside it, on its rank or ahead of it for the colour).
bool isKingInFrontRegion(const Position* position, int colour, int pawnSquare);

// Each side has exactly one bishop and they run on different square colours.
bool hasOppositeBishops(const Position* position);

// The colour's pawns without the rook pawns of the corner its bishop cannot
// cover, when the defending king holds that corner and no pawn of the colour
// stands on the neighbouring file.
Bitboard getWrongCornerPawns(const Position* position, int colour);

// Special-ending factors; colour is the strong side.
int scalePawnsOnly(const Position* position, int colour);
int scaleTwoKnights(const Position* position, int colour);
int scaleBishopAndPawns(const Position* position, int colour);
int scaleRookPawnVsRook(const Position* position, int colour);
int scaleRookTwoPawnsVsRook(const Position* position, int colour);
int scaleQueenPawnVsQueen(const Position* position, int colour);
int scaleQueenTwoPawnsVsQueen(const Position* position, int colour);
