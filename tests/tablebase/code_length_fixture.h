// A compressed file's code lengths laid out by hand, bit by bit in the order
// the reader takes them, so that a misreading shared by the test compressor
// and the decoder cannot pass unseen. The code it describes has two symbols
// of the 1024, the literals 'a' (code 0) and 'b' (code 1).
#pragma once

#include <cstddef>
#include <string>

// Bit stream 2, spaces only for reading.
inline const char* const TWO_LITERAL_CODE_LENGTHS =
    // The 1024-symbol code: flag 0, its lengths follow.
    "0 "
    // The 128 lengths of the value code A (0-63) and the run code B (64-127),
    // read by the same procedure: flag 0, width 1, then 1-bit values, a 0
    // followed by 4 bits of further zeros.
    "0 00001 "
    "0 0000 "                             // A 0: zero, no more
    "1 "                                  // A 1: length 1
    "0 1111 0 1101 "                      // A 2-31: 1 + 15 and 1 + 13 zeros
    "1 "                                  // A 32 (repeat the length 0): length 1
    "0 1111 0 1111 0 1111 0 1111 0 0100 " // A 33-63, B 0-37 (B 38 is symbol 102)
    "1 "                                  // B 38 (run 2^6 + x + 33): length 1
    "0 0001 "                             // B 39, 40
    "1 "                                  // B 41 (run 2^9 + x + 33): length 1
    "0 1111 0 0101 "                      // B 42-63
    // Code A: 1 -> 0, 32 -> 1; code B: 38 -> 0, 41 -> 1.
    "1 0 000000 "     // 0 repeated 64 + 0 + 33 = 97 times: symbols 0-96
    "0 "              // 1: symbol 97 ('a')
    "0 "              // 1: symbol 98 ('b')
    "1 1 101111100 "; // 0 repeated 512 + 380 + 33 = 925 times: symbols 99-1023

// The number of '0' and '1' characters in a bit text.
inline size_t countBits(const char* bits)
{
    size_t count = 0;
    for (const char* p = bits; *p != '\0'; p++)
        count += *p == '0' || *p == '1';
    return count;
}

// Packs a text of '0' and '1' into bytes, first bit high, the last byte
// filled with zeros; other characters are skipped.
inline std::string packBits(const char* bits)
{
    std::string bytes;
    int used = 0;
    for (const char* p = bits; *p != '\0'; p++) {
        if (*p != '0' && *p != '1')
            continue;
        if (used == 0)
            bytes.push_back(0);
        if (*p == '1')
            bytes.back() = (char)(bytes.back() | (0x80 >> used));
        used = (used + 1) & 7;
    }
    return bytes;
}

// A block of 'a' and 'b' bytes under the two-literal code: one bit a byte.
inline std::string encodeTwoLiteralBlock(const unsigned char* bytes, size_t count)
{
    std::string bits;
    for (size_t i = 0; i < count; i++)
        bits += bytes[i] == 'b' ? '1' : '0';
    return packBits(bits.c_str());
}
