// Pgn: PGN files and SAN move text.
//
// Reading: a PgnFile indexes the games of a file once (the offset of the
// "[" that starts each game), and games are then read by number: their
// text, their tags, and their move text parsed into a GameRecord's tree of
// MoveNodes (main line, comments, NAGs, nested variations).
//
// Writing: SAN of a move with its check or mate mark and the shortest
// disambiguation, PGN text of a game (tag section, numbered move text with
// NAGs, comments, variations and the result, wrapped at 79 columns), and a
// principal variation turned into a short game and its SAN text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "tarvendil.h"

struct GameRecord;
struct MoveNode;
struct Position;
struct SearchContext;

// An open PGN file and its game index. Offsets and counts are 64-bit in
// both builds, so files beyond 2 GiB are indexed whole.
struct PgnFile {
    int64_t* gameOffsets;   // offset of each game's "["; entry gameCount holds the file size + 1
    int64_t offsetCapacity; // entries allocated
    int64_t gameCount;
    FILE* stream; // opened "rb"
};

// Chunk size of the game-start scanner.
constexpr size_t PGN_CHUNK_SIZE = 8192;
// Scanner state at the start of a file: as after a blank line.
constexpr int PGN_SCAN_START_STATE = 2;
// The tokens that end a game's move text.
constexpr const char* PGN_RESULT_TOKENS[] = {"1-0", "0-1", "1/2-1/2", "*"};
// Variations nest at most this deep (a variation on a move of a variation is
// one level deeper); deeper text is skipped. Alternatives to one move are not
// nesting, whether written side by side or, as the writer writes them, each
// inside the one before right after its first move.
constexpr int MAX_VARIATION_DEPTH = 64;
// Alternatives kept for one move, more than the 218 legal moves a position
// can have; further ones are skipped. This bounds the chain of alternatives
// that freeing and writing a game walk recursively.
constexpr int MAX_MOVE_ALTERNATIVES = 256;
// Bytes a tag line written by formatTagLine needs at most.
constexpr int PGN_TAG_LINE_SIZE = 288;
// Bytes formatSanMove writes at most.
constexpr int SAN_TEXT_SIZE = 32;
// Moves of a principal variation that addPvToGame keeps.
constexpr int SHORT_PV_MOVES = 8;

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

// Opens and indexes the file: 0, or -1 when it cannot be opened or read
// (nothing is indexed then and the record holds nothing to close).
int openPgnFile(PgnFile* file, const char* path);
void closePgnFile(PgnFile* file);
// Builds the game index from the start of the file: 0, or -1 on a read error.
int indexPgnGames(PgnFile* file);
// Runs the game-start scanner over one chunk that starts at the file offset
// chunkOffset and returns the state to carry into the next chunk. A game
// starts at a "[" outside a comment that follows a blank line (or opens the
// file), or that starts the line right after a result token; braces, ";"
// and "%" inside a tag's brackets are tag text.
int scanPgnChunk(PgnFile* file, int state, const char* bytes, size_t n, int64_t chunkOffset);
// The trimmed text of game gameNumber (1-based) as a new string; null when
// the number is out of range or the text cannot be allocated or read.
char* readPgnGameText(PgnFile* file, int64_t gameNumber);
// The game read into a new record (free it with deleteGameRecord); null when
// its text cannot be had or its FEN tag gives no searchable position (that
// is logged as a "###" line naming the game). A brace comment never closed,
// and text after the result that is more than comments (a game without
// tags, which is not read), are logged the same way.
GameRecord* loadPgnGame(PgnFile* file, int64_t gameNumber);
// The same for a game text already read (readPgnGameText) as game gameNumber.
GameRecord* readGameFromText(const char* text, int64_t gameNumber);
// Fills a reset record from one game's text: 0, or -1 when the FEN tag is
// not empty and gives no searchable position (the record then has its tags
// but no moves). The tag section is the run of lines from the start that
// begin with "[" ("%" and ";" lines among them aside); the move text is what
// follows it, with or without a blank line between, up to its result token. A non-empty FEN tag is the start position even without a
// SetUp tag; the record's SetUp value is then "1", and it is emptied when
// there is no FEN, so the record always names the position it was read from.
// A FEN of four or five fields (move counters missing) is read with half-move
// clock 0 and move number 1, and the tag keeps the completed text.
int parseGame(const char* text, GameRecord* record);
// Copies the value of the first "[name" tag of the tag section into value
// (at most 255 characters and the NUL), blanks after the "[" and before the
// "]" allowed; empty when the tag or its quotes are missing.
void readTag(const char* text, const char* name, char* value);
MoveNode* parseMainLine(const char* moveText, const Position* start);
// Parses one line of move text from *cursor on (to its end, its closing
// ")" or, on the main line, its result token), advancing the cursor; the
// line's first node, or null.
//
// A move that is not legal in its position: in the offline modes the program
// prints "### Illegal move: ...", the move and the board, waits for RETURN
// (only on a terminal) and exits with status 255; in protocol mode the move
// text ends there (logged as a "###" line) and the moves before it are kept.
MoveNode* parseMoveText(const char* text, size_t* cursor, const Position* start);
// The move a SAN token names in the position, NO_MOVE when it names none.
// Only the shape of the token is checked; the caller tests legality.
Move parseSanMove(const char* token, const Position* position);
Move parseSanCastling(const Position* position, const char* token);
// piece is the white code of the moving piece.
Move parseSanPieceMove(const Position* position, const char* token, int piece);
Move parseSanPawnMove(const Position* position, const char* token);
// Hangs the variation on node as its last alternative.
void attachVariation(MoveNode* node, MoveNode* variation);

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

// SAN letter of each piece code, upper case for both colours; NUL for 0..3.
extern char sanPieceLetters[16];

// Fills sanPieceLetters; returns 0.
int initialisePgn();

// Writes the SAN of the move in the context's position into out (at least
// SAN_TEXT_SIZE bytes): piece letter, the origin that tells it apart from
// its twins, "x", target, "=" and promotion letter, "+" or "#"; "O-O" and
// "O-O-O" for castling; "(illegal move: e2-e5)" for a move that is not legal.
// The move is made and taken back on the context, which must have a
// history table (the mate test builds a move list).
void formatSanMove(SearchContext* context, Move move, char* out);
// Bit 0: another piece of the mover's code can legally reach the target;
// bit 1: one of them stands on the mover's file; bit 2: on its rank.
int getSanDisambiguation(SearchContext* context, Move move);
// The PGN text of the game: tag section, an empty line, move text (a new
// string without a final newline; the caller frees it).
char* formatGameText(const GameRecord* record);
// The tag lines of the non-empty tags in record order (a new string).
char* formatTagSection(const GameRecord* record);
// "[name "value"]" and a newline into line (PGN_TAG_LINE_SIZE bytes), or
// the empty string for an empty value; returns line.
char* formatTagLine(const char* name, const char* value, char* line);
// Numbered SAN move text of the line and everything hanging on it, then
// the result when not empty, wrapped at 79 columns (a new string).
char* formatGameMoves(const MoveNode* first, const char* result);
// Replaces the record's contents by the context's root position (FEN and
// SetUp tags) and the first SHORT_PV_MOVES legal moves of its principal
// variation.
void addPvToGame(const SearchContext* context, GameRecord* record);
// The first moves of the context's principal variation as numbered SAN
// text from its root position (a new string; the caller frees it).
char* formatPvAsSan(const SearchContext* context);
