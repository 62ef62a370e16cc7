// Decoder: compressed table files (".emd").
//
// A compressed file is an 80-byte big-endian header, block information, the
// code lengths of one 1024-symbol canonical Huffman code and a header CRC,
// followed by independently compressed blocks of table data. A symbol below
// 256 is a literal byte; the others copy earlier bytes of the same block from
// one of the file's 24 distances.
//
// Every function returns 0 or an error code place * 256 + kind, the place
// naming the failing check. Whatever a file holds, the decoder never reads or
// writes outside its buffers: a broken file is an error code of kind 6.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int DECODE_READ_ERROR = 2;
constexpr int DECODE_OUT_OF_MEMORY = 5;
constexpr int DECODE_BROKEN_FILE = 6;
constexpr int DECODE_BAD_ARGUMENT = 7;

inline int getDecodeErrorKind(int code) { return code & 0xff; }

// The error codes, by the check that fails.
enum DecodeError {
    noResultPlace = 164871,        // openCompressedFile: no place for the result
    fileTooShort = 165890,         // fewer than 80 bytes
    headerFieldsBroken = 168198,   // B above 16 or H below 84
    distanceCountBroken = 168966,  // byte 71 is not 24
    headerConstantBroken = 170246, // bytes 76-79 are not 00 40 01 F5
    noHeaderMemory = 170757,
    headerTooShort = 171778, // the file ends before H bytes
    headerCrcBroken = 173318,
    headerLayoutBroken = 173574, // the block lengths do not fit before the CRC
    noOffsetMemory = 176389,
    noInfoMemory = 178437,
    codeLengthsBroken = 189958,
    codeBroken = 191494,
    noDecodeRecord = 200455,
    noDecodeResultPlace = 204551,
    noDecodeMemory = 205317,
    decodeRecordBroken = 206087,
    readRecordUninitialised = 209671,
    blockNumberTooLarge = 210439,
    blockSeekFailed = 213250,
    blockTooLong = 213510, // compressed length above the input area
    blockReadShort = 213762,
    decodeRecordUninitialised = 219399,
    decodeSizeBroken = 220167,
    blockDecodedTooLong = 222214,
    blockBitsExhausted = 222470, // the codes run past the compressed length
    copyPastBlockEnd = 222726,
    copyBeforeBlockStart = 222982, // a copy's distance is 0 or reaches before the block
    // Failures of the code-length reader and the code builder.
    codeLengthTooLong = 78854,
    singleCodeBroken = 81414,
    codeOversubscribed = 84998,
    codeIncomplete = 86022,
    zeroRunTooLong = 103942,
    repeatRunTooLong = 114694,
};

constexpr int MAX_CODE_LENGTH = 31;
constexpr int MAIN_SYMBOL_COUNT = 1024;
constexpr int MAIN_FIRST_LEVEL_BITS = 13;
constexpr int DISTANCE_COUNT = 24;
constexpr int DECODE_INPUT_SIZE = 8192;
// Zeroed bytes after the compressed bytes, for the bit reader's look-ahead.
constexpr int DECODE_INPUT_PADDING = 8;
constexpr uint32_t DECODER_MAGIC = 0x79a3f29d;

// A canonical code: a first-level table indexed by the next firstLevelBits
// bits, and for longer codes the canonical walk by length.
struct HuffmanCode {
    int32_t symbolCount;
    int32_t firstLevelBits;
    int32_t usedCount;  // symbols with a nonzero length
    int32_t onlySymbol; // decoded without bits when usedCount < 2
    uint32_t countOfLength[MAX_CODE_LENGTH + 1];
    uint32_t firstCodeOfLength[MAX_CODE_LENGTH + 1];
    uint32_t firstSlotOfLength[MAX_CODE_LENGTH + 1];
    uint16_t sortedSymbols[MAIN_SYMBOL_COUNT];
    // symbol << 5 | length, or 0 when the code is longer than firstLevelBits
    uint16_t firstLevel[1 << MAIN_FIRST_LEVEL_BITS];
};

// What registration learns from a compressed file's header.
struct CompressedFileInfo {
    HuffmanCode huffmanTable;
    int32_t distanceBases[DISTANCE_COUNT];
    uint64_t* blockOffsets; // blockCount + 1 file offsets, the last the end
    int32_t blockSizeLog2;
    int32_t blockSize;
    int32_t lastBlockSize;
    uint32_t blockCount;
};

// The state of the block being decoded (one shared record).
struct DecodeBlock {
    const uint8_t* decodedData; // the output area once a block is in it
    int32_t decodedLength;      // bytes decoded so far, -1 initially
    int32_t outputSize;         // size of the decoded block, -1 initially
    int32_t decodedBlock;       // block in the output, -1 initially
    uint8_t* outputBuffer;      // the caller's output area
    int32_t expectedSize;       // uncompressed size of the block read
    const uint8_t* inputData;
    int32_t compressedLength;
    int32_t outputCursor; // next output byte (offset)
    int32_t copySource;   // a copy cut off at the requested end
    int32_t copyLength;
    uint32_t bitPosition; // next input bit, counted from the block's first byte
    int32_t readBlock;    // block in the input area, -1 initially
    uint32_t decoderMagic;
    int32_t outputCapacity; // bytes the output area holds (0 without one)
    uint8_t inputArea[DECODE_INPUT_SIZE + DECODE_INPUT_PADDING];
};

// Reads bits most significant first from a byte range; the range must be
// followed by DECODE_INPUT_PADDING readable bytes. Taking bits past the
// range's end is an error.
struct BitReader {
    const uint8_t* data;
    uint64_t limitBits;
    uint64_t position;
};

void initialiseCrcTable();
// The CRC of the file format: the table steps by the polynomial when the low
// bit is clear, the sum starts at 0 and is not complemented at the end.
uint32_t updateCrc(uint32_t crc, const uint8_t* bytes, size_t length);

int readCodeLengths(BitReader* reader, uint8_t* lengths, int count);
int buildHuffmanTable(HuffmanCode* code, const uint8_t* lengths, int count, int firstLevelBits);

// Reads and checks the header of an open file; on success *result owns a new
// record (release it with releaseCompressedFile).
int openCompressedFile(CompressedFileInfo** result, FILE* file);
void releaseCompressedFile(CompressedFileInfo* info);
uint64_t getBlockOffset(const CompressedFileInfo* info, uint32_t i);
// Uncompressed size of block i (the last one may be short).
int getBlockSize(const CompressedFileInfo* info, uint32_t i);

int createDecodeBlock(DecodeBlock** result, int blockSize);
void releaseDecodeBlock(DecodeBlock* record);
int initialiseDecodeBlock(DecodeBlock* record, int blockSize, uint8_t* output);
// Reads block i into the input area; a stored block goes straight to the output.
int readCompressedBlock(DecodeBlock* record, const CompressedFileInfo* info, FILE* file,
                        uint32_t i);
// Decodes the block read until size output bytes exist (size 1 .. its size).
int decodeBlock(DecodeBlock* record, const CompressedFileInfo* info, int size);

// 64-bit file positioning, also in the i386 build.
int seekFile(FILE* file, uint64_t offset);
// The file's length in bytes, or -1; leaves the position at the end.
int64_t getFileLength(FILE* file);
