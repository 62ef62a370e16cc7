// En-passant indexing: inside a table's en-passant region a position is
// fixed by one of 14 capture configurations (the capturing pawn's file and
// direction) and the digits of the pawns that take no part in the capture.
//
// All squares are normalised (white moves up the board). White to move: the
// en-passant square e lies on rank 6, the black pawn that just made its
// double step on e - 8, its start square e + 8. Black to move: e on rank 3,
// the white pawn on e + 8, its start square e - 8. Each function returns
// c + 14 x (free-pawn digits) and is called only when the capture exists.
#pragma once

#include <cstdint>

// Configuration of a capture to e: file - 1 toward file a (0-6), file + 7
// toward file h (7-13); -1 when the pawn cannot capture to e.
int32_t whiteCaptureConfiguration(int32_t pawn, int32_t enPassant);
int32_t blackCaptureConfiguration(int32_t pawn, int32_t enPassant);

// Range 14.
uint64_t indexEnPassant1v1WhiteToMove(int32_t whitePawn, int32_t blackPawn, int32_t enPassant);
uint64_t indexEnPassant1v1BlackToMove(int32_t whitePawn, int32_t blackPawn, int32_t enPassant);
// Range 616.
uint64_t indexEnPassant2v1WhiteToMove(int32_t whitePawn1, int32_t whitePawn2, int32_t blackPawn,
                                      int32_t enPassant);
// The white pawns in ascending order.
uint64_t indexEnPassant2v1BlackToMove(int32_t lowWhitePawn, int32_t highWhitePawn,
                                      int32_t blackPawn, int32_t enPassant);
// Range 13244.
uint64_t indexEnPassant3v1WhiteToMove(int32_t whitePawn1, int32_t whitePawn2, int32_t whitePawn3,
                                      int32_t blackPawn, int32_t enPassant);
// The white pawns in ascending order.
uint64_t indexEnPassant3v1BlackToMove(int32_t whitePawn1, int32_t whitePawn2, int32_t whitePawn3,
                                      int32_t blackPawn, int32_t enPassant);
// Range 616.
uint64_t indexEnPassant1v2WhiteToMove(int32_t whitePawn, int32_t blackPawn1, int32_t blackPawn2,
                                      int32_t enPassant);
uint64_t indexEnPassant1v2BlackToMove(int32_t whitePawn, int32_t blackPawn1, int32_t blackPawn2,
                                      int32_t enPassant);
// Range 26488; each pair in either order.
uint64_t indexEnPassant2v2WhiteToMove(int32_t whitePawn1, int32_t whitePawn2, int32_t blackPawn1,
                                      int32_t blackPawn2, int32_t enPassant);
