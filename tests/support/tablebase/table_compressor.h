// A compressor for the tests: re-encodes plain table data as a compressed
// table file (".emd") that the engine's decoder must read back exactly. It
// shares no code with the decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CompressorOptions {
    int blockSizeLog2 = 13;
    bool storeAllBlocks = false;          // every block stored uncompressed
    bool literalsOnly = false;            // no copies: only literal symbols
    bool zeroLengthsForOneSymbol = false; // a code of symbol 0 alone as all lengths 0
    bool usualCrc = false;                // the usual CRC-32 (complemented) instead of the file's
};

// The 24 distances the compressor offers.
extern const int compressorDistances[24];

// A symbol of the 1024-symbol code and the extra bits that follow it.
struct CodeToken {
    int symbol;
    int extraBits;
    uint32_t extra;
};

// The code stream of the tokens under the canonical code of the lengths (a
// code of fewer than two symbols takes no bits).
std::string encodeTokens(const std::vector<int>& lengths, const std::vector<CodeToken>& tokens);
// A whole file from its parts: the code lengths of the 1024 symbols, the 24
// distances, each block's stored bytes, and the last block's size.
std::string assembleCompressedFile(const std::vector<int>& lengths, const int distances[24],
                                   const std::vector<std::string>& blocks, size_t lastBlockSize,
                                   int blockSizeLog2 = 13, bool usualCrc = false);

// The same with bit stream 2 (the code lengths) given as its bytes.
std::string assembleCompressedFileFromStreams(const std::string& codeLengthStream,
                                              const int distances[24],
                                              const std::vector<std::string>& blocks,
                                              size_t lastBlockSize, int blockSizeLog2 = 13,
                                              bool usualCrc = false);

std::string compressTableData(const std::vector<uint8_t>& data,
                              const CompressorOptions& options = {});

// The CRC of the compressed-file format, written independently of the
// engine's: bitwise, one byte at a time.
uint32_t computeFileCrc(const uint8_t* bytes, size_t length);
// Puts a header CRC over bytes 0 .. H - 5 of a compressed file at H - 4.
void resealHeader(std::string* file);
