/*
 * Builds a compressed table file in memory from plain bytes. The data is cut into blocks of 2^b
 * bytes, each parsed by itself into literal and copy symbols; the symbol counts of all blocks then
 * give one canonical Huffman code, and a second pass encodes the blocks with it. A header with
 * block lengths, distances and code lengths, closed by a CRC, goes in front of the blocks. The
 * later steps can also be called alone, with token lists or a raw code-length stream.
 */
#include "table_compressor.h"

#include <algorithm>
#include <cstring>
#include <queue>

// Of equally long matches the parser keeps the first, so ties go to the lowest slot. With 256-byte
// blocks compressTableData turns the entries from 256 up into 255.
const int compressorDistances[24] = {1,  2,  3,   4,   5,   6,   7,   8,    12,   16,   24,   32,
                                     48, 64, 100, 128, 256, 300, 512, 1000, 1024, 2048, 4096, 8191};

namespace {

// 256 literals plus 24 distance slots of 32 length codes each: 256 + 24 * 32 = 1024.
constexpr int SYMBOLS = 1024;

// Fills each byte from its highest bit down. While used is 0 the next bit opens a new byte, and
// unused low bits stay zero. put(5, 3) on an empty writer gives the byte 0xA0; a count of 0 writes
// nothing.
struct BitWriter {
    std::string bytes;
    int used = 0; // bits used in the last byte
    void put(uint64_t value, int count)
    {
        for (int i = count - 1; i >= 0; i--) {
            if (used == 0)
                bytes.push_back(0);
            if ((value >> i) & 1)
                bytes.back() = (char)(bytes.back() | (0x80 >> used));
            used = (used + 1) & 7;
        }
    }
};

// Code lengths of a Huffman code for the frequencies, at most maxLength
// (frequencies are flattened until the tree is shallow enough). One used
// symbol gets length 1, none gives all zeros.
std::vector<int> makeLengths(std::vector<uint64_t> frequency, int maxLength)
{
    const int n = (int)frequency.size();
    std::vector<int> lengths(n, 0);
    int used = 0;
    for (uint64_t f : frequency)
        used += f != 0;
    if (used == 1) {
        for (int s = 0; s < n; s++)
            lengths[s] = frequency[s] != 0;
        return lengths;
    }
    if (used == 0)
        return lengths;
    for (;;) {
        // Tree nodes: leaves 0..n-1, inner nodes after them.
        std::vector<int> parent(2 * n, -1);
        // Pairs compare by weight, then by node number, so equal weights merge in a fixed order
        // and the lengths repeat from run to run.
        typedef std::pair<uint64_t, int> Item;
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
        for (int s = 0; s < n; s++)
            if (frequency[s] != 0)
                queue.push({frequency[s], s});
        int next = n;
        while (queue.size() > 1) {
            Item a = queue.top();
            queue.pop();
            Item b = queue.top();
            queue.pop();
            parent[a.second] = parent[b.second] = next;
            queue.push({a.first + b.first, next++});
        }
        int deepest = 0;
        for (int s = 0; s < n; s++) {
            if (frequency[s] == 0)
                continue;
            int depth = 0;
            for (int v = s; parent[v] >= 0; v = parent[v])
                depth++;
            lengths[s] = depth;
            deepest = std::max(deepest, depth);
        }
        if (deepest <= maxLength)
            return lengths;
        // Halving draws the weights together and the added 1 keeps used symbols above zero: 1000
        // and 3 become 501 and 2. Repeated, the weights settle at 1 or 2, which gives a nearly
        // balanced tree.
        for (uint64_t& f : frequency)
            if (f != 0)
                f = f / 2 + 1;
    }
}

// Canonical codes: by length, then by symbol, each the previous plus one
// shifted by the growth in length.
std::vector<uint32_t> makeCodes(const std::vector<int>& lengths)
{
    // Lengths 1, 2, 2 give the codes 0, 10 and 11: after the first code the counter is 1, shifted
    // by one it is 2, then 3. Symbols of length 0 are skipped.
    std::vector<uint32_t> codes(lengths.size(), 0);
    uint32_t code = 0;
    int previous = 0;
    for (int length = 1; length <= 31; length++) {
        for (size_t s = 0; s < lengths.size(); s++) {
            if (lengths[s] != length)
                continue;
            code <<= length - previous;
            previous = length;
            codes[s] = code++;
        }
    }
    return codes;
}

int usedSymbols(const std::vector<int>& lengths)
{
    int used = 0;
    for (int l : lengths)
        used += l != 0;
    return used;
}

void putSymbol(BitWriter* out, const std::vector<int>& lengths, const std::vector<uint32_t>& codes,
               int s)
{
    if (usedSymbols(lengths) >= 2)
        out->put(codes[s], lengths[s]);
}

// Up to 128 lengths: flag, width 5, values with runs of up to 15 zeros.
void writeShortLengths(BitWriter* out, const std::vector<int>& lengths)
{
    if (usedSymbols(lengths) == 0) {
        out->put(1, 1);
        return;
    }
    out->put(0, 1);
    out->put(5, 5);
    size_t i = 0;
    while (i < lengths.size()) {
        // After each zero length come four bits counting the further zeros skipped. Twenty-one
        // zeros in a row become 0 with run 15, then 0 with run 4.
        out->put(lengths[i], 5);
        if (lengths[i++] != 0)
            continue;
        int run = 0;
        while (i + run < lengths.size() && lengths[i + run] == 0 && run < 15)
            run++;
        out->put(run, 4);
        i += run;
    }
}

// The 1024 code lengths: a flag bit (1: all lengths 0), then the 128
// lengths of the value and run codes, which start with a flag bit of their
// own, then direct values below 32 and repeats as value + 32 followed by a
// run symbol.
void writeMainLengths(BitWriter* out, const std::vector<int>& lengths)
{
    if (usedSymbols(lengths) == 0) {
        out->put(1, 1);
        return;
    }
    out->put(0, 1);
    // One step through the length list. The steps are collected first because both codes need the
    // complete symbol counts before a bit can be written.
    struct Item {
        int valueSymbol;
        int runSymbol; // -1 without a run
        int extraBits;
        uint32_t extra;
    };
    std::vector<Item> items;
    for (size_t i = 0; i < lengths.size();) {
        size_t run = 1;
        while (i + run < lengths.size() && lengths[i + run] == lengths[i])
            run++;
        if (run < 2) {
            items.push_back({lengths[i], -1, 0, 0});
            i += 1;
            continue;
        }
        if (run <= 33) {
            items.push_back({lengths[i] + 32, (int)run - 2, 0, 0});
        } else {
            // Symbol 32 + e stands for runs from 2^e + 33 to 2^(e+1) + 32, with e extra bits for
            // the offset. A run of 100 gives e = 6, base 97, symbol 38 and extra 3.
            int e = 0;
            while ((size_t)1 << (e + 1) <= run - 33)
                e++;
            if (run == 34)
                e = 0;
            size_t base = ((size_t)1 << e) + 33;
            items.push_back({lengths[i] + 32, 32 + e, e, (uint32_t)(run - base)});
        }
        i += run;
    }
    std::vector<uint64_t> valueCount(64, 0), runCount(64, 0);
    for (const Item& item : items) {
        valueCount[item.valueSymbol]++;
        if (item.runSymbol >= 0)
            runCount[item.runSymbol]++;
    }
    std::vector<int> valueLengths = makeLengths(valueCount, 31);
    std::vector<int> runLengths = makeLengths(runCount, 31);
    std::vector<int> both(valueLengths);
    both.insert(both.end(), runLengths.begin(), runLengths.end());
    writeShortLengths(out, both);
    std::vector<uint32_t> valueCodes = makeCodes(valueLengths), runCodes = makeCodes(runLengths);
    for (const Item& item : items) {
        putSymbol(out, valueLengths, valueCodes, item.valueSymbol);
        if (item.runSymbol >= 0) {
            putSymbol(out, runLengths, runCodes, item.runSymbol);
            out->put(item.extra, item.extraBits);
        }
    }
}

typedef CodeToken Token;

// Greedy parse of one block over the 24 distances.
std::vector<Token> parseBlock(const uint8_t* block, int size, bool literalsOnly,
                              const int* distances)
{
    std::vector<Token> tokens;
    int at = 0;
    while (at < size) {
        int bestLength = 0, bestSlot = 0;
        for (int slot = 0; !literalsOnly && slot < 24; slot++) {
            int d = distances[slot];
            if (d > at)
                continue;
            int length = 0;
            // The source may overlap the bytes being matched: with distance 1, one literal
            // followed by a copy covers a run of equal bytes.
            while (at + length < size && block[at + length] == block[at + length - d])
                length++;
            if (length > bestLength) {
                bestLength = length;
                bestSlot = slot;
            }
        }
        if (bestLength < 3) {
            tokens.push_back({block[at], 0, 0});
            at++;
            continue;
        }
        int c, extraBits = 0;
        uint32_t extra = 0;
        if (bestLength <= 15) {
            c = bestLength - 1;
        } else {
            // Code k + 14 covers lengths 2^k + 14 to 2^(k+1) + 13 with k extra bits. Length 20
            // gives k = 2, code 16 and extra 20 - 4 - 14 = 2.
            int k = 1;
            while ((1 << (k + 1)) + 14 <= bestLength)
                k++;
            c = k + 14;
            extraBits = k;
            extra = (uint32_t)(bestLength - (1 << k) - 14);
        }
        tokens.push_back({256 + bestSlot * 32 + c, extraBits, extra});
        at += bestLength;
    }
    return tokens;
}

void putBigEndian32(std::string* s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        (*s)[at + i] = (char)(v >> (24 - 8 * i));
}

} // namespace

static uint32_t computeUsualCrc(const uint8_t* bytes, size_t length);

// Starts from 0 and inverts each input byte, with no inversion of the register at the end. Leading
// 0xFF bytes therefore leave the result at 0.
uint32_t computeFileCrc(const uint8_t* bytes, size_t length)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < length; i++) {
        crc ^= (uint8_t)~bytes[i];
        for (int k = 0; k < 8; k++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc;
}

static uint32_t computeUsualCrc(const uint8_t* bytes, size_t length)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; i++) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; k++)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// H is read from the file's own bytes 64 to 67, so a changed header size must be in place and in
// range before the call.
void resealHeader(std::string* file)
{
    const uint8_t* p = (const uint8_t*)file->data();
    uint32_t h = (uint32_t)p[64] << 24 | (uint32_t)p[65] << 16 | (uint32_t)p[66] << 8 | p[67];
    putBigEndian32(file, h - 4, computeFileCrc(p, h - 4));
}

// A token's extra bits are written even when its code takes no bits. The lengths must cover every
// symbol in the tokens, since one of length 0 adds nothing to the stream.
std::string encodeTokens(const std::vector<int>& lengths, const std::vector<CodeToken>& tokens)
{
    std::vector<uint32_t> codes = makeCodes(lengths);
    BitWriter out;
    for (const CodeToken& t : tokens) {
        putSymbol(&out, lengths, codes, t.symbol);
        out.put(t.extra, t.extraBits);
    }
    return out.bytes;
}

std::string assembleCompressedFile(const std::vector<int>& lengths, const int distances[24],
                                   const std::vector<std::string>& blocks, size_t lastBlockSize,
                                   int b, bool usualCrc)
{
    BitWriter stream2;
    writeMainLengths(&stream2, lengths);
    return assembleCompressedFileFromStreams(stream2.bytes, distances, blocks, lastBlockSize, b,
                                             usualCrc);
}

std::string assembleCompressedFileFromStreams(const std::string& codeLengthStream,
                                              const int distances[24],
                                              const std::vector<std::string>& blocks,
                                              size_t lastBlockSize, int b, bool usualCrc)
{
    // 1. Bit stream 1: block lengths and the last block's size (2^B written as
    //    0), then the distances as they are.
    const size_t n = blocks.size();
    const uint32_t mask = (1u << b) - 1;
    // One block at b = 13 gives (1 + 1 + 24) * 13 = 338 bits, padded to 43 bytes; the code-length
    // stream then starts on a whole byte.
    BitWriter stream1;
    for (const std::string& block : blocks)
        stream1.put(block.size() & mask, b);
    stream1.put(lastBlockSize & mask, b);
    for (int i = 0; i < 24; i++)
        stream1.put((uint32_t)distances[i] & mask, b);
    // 2. The fixed fields, the block information, the streams and the CRC.
    std::string file(80, '\0');
    const char signature[] = "Test compressor for Tarvendil table files";
    memcpy(&file[0], signature, sizeof signature - 1);
    file[70] = (char)b;
    file[71] = 24;
    putBigEndian32(&file, 72, (uint32_t)n);
    file[76] = 0x00;
    file[77] = 0x40;
    file[78] = 0x01;
    file[79] = (char)0xF5;
    file.append(8 * n, '\0');
    file += stream1.bytes;
    file += codeLengthStream;
    file.append(4, '\0');
    // The size counts the four CRC bytes but not the blocks. It has to be in place before the CRC
    // is taken, which covers it.
    putBigEndian32(&file, 64, (uint32_t)file.size());
    const uint8_t* p = (const uint8_t*)file.data();
    uint32_t crc =
        usualCrc ? computeUsualCrc(p, file.size() - 4) : computeFileCrc(p, file.size() - 4);
    putBigEndian32(&file, file.size() - 4, crc);
    // 3. The blocks.
    for (const std::string& block : blocks)
        file += block;
    return file;
}

std::string compressTableData(const std::vector<uint8_t>& data, const CompressorOptions& options)
{
    // 1. Blocks and their tokens; the file-wide symbol frequencies.
    const int b = options.blockSizeLog2;
    const size_t blockSize = (size_t)1 << b;
    const size_t n = data.empty() ? 0 : (data.size() + blockSize - 1) / blockSize;
    std::vector<std::vector<Token>> blocks(n);
    std::vector<uint64_t> frequency(SYMBOLS, 0);
    int distances[24];
    // Each distance must fit in b bits, and none beyond the block size minus one could ever match.
    for (int slot = 0; slot < 24; slot++)
        distances[slot] = std::min(compressorDistances[slot], (int)blockSize - 1);
    for (size_t i = 0; i < n; i++) {
        size_t size = std::min(blockSize, data.size() - i * blockSize);
        blocks[i] =
            parseBlock(data.data() + i * blockSize, (int)size, options.literalsOnly, distances);
        for (const Token& t : blocks[i])
            frequency[t.symbol]++;
    }
    std::vector<int> lengths = makeLengths(frequency, 31);
    // A lone symbol takes no bits either way, so clearing its length changes the header and leaves
    // the coded blocks as they are.
    if (options.zeroLengthsForOneSymbol && usedSymbols(lengths) == 1 && lengths[0] == 1)
        lengths[0] = 0;
    // 2. Each block's bytes: its code stream, or the data itself when that is
    //    no shorter (a coded block is never exactly the block's size).
    std::vector<std::string> stored(n);
    for (size_t i = 0; i < n; i++) {
        size_t size = std::min(blockSize, data.size() - i * blockSize);
        std::string coded = encodeTokens(lengths, blocks[i]);
        if (coded.empty())
            coded.push_back(0); // a length of 0 would read as a full block
        if (options.storeAllBlocks || coded.size() >= size)
            stored[i].assign((const char*)data.data() + i * blockSize, size);
        else
            stored[i] = coded;
    }
    // The last block holds 1 to 2^b bytes: 20000 bytes at b = 13 make three blocks, the last with
    // 20000 - 16384 = 3616. Empty data has no blocks and names the full size.
    size_t lastSize = n == 0 ? blockSize : data.size() - (n - 1) * blockSize;
    return assembleCompressedFile(lengths, distances, stored, lastSize, b, options.usualCrc);
}
