#include "tablebase/decoder.h"

#include <cstdlib>
#include <cstring>

static uint32_t crcTable[256];
static bool crcTableBuilt = false;

void initialiseCrcTable()
{
    if (crcTableBuilt)
        return;
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++)
            c = (c & 1) == 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        crcTable[i] = c;
    }
    crcTableBuilt = true;
}

uint32_t updateCrc(uint32_t crc, const uint8_t* bytes, size_t length)
{
    initialiseCrcTable();
    for (size_t i = 0; i < length; i++)
        crc = (crc >> 8) ^ crcTable[(crc ^ bytes[i]) & 0xff];
    return crc;
}

int seekFile(FILE* file, uint64_t offset)
{
    if (offset > (uint64_t)INT64_MAX)
        return -1;
    return fseeko64(file, (off64_t)offset, SEEK_SET);
}

int64_t getFileLength(FILE* file)
{
    if (fseeko64(file, 0, SEEK_END) != 0)
        return -1;
    return (int64_t)ftello64(file);
}

static uint32_t readBigEndian32(const uint8_t* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// ---------------------------------------------------------------------------
// Bits and codes
// ---------------------------------------------------------------------------

// The next count bits (0..32) without taking them; the reader's position
// never lies beyond its limit, and the padding covers the look-ahead.
static uint32_t peekBits(const BitReader* reader, int count)
{
    if (count == 0)
        return 0;
    const uint8_t* p = reader->data + (reader->position >> 3);
    uint64_t window = 0;
    for (int i = 0; i < 8; i++)
        window = window << 8 | p[i];
    window <<= reader->position & 7;
    return (uint32_t)(window >> (64 - count));
}

// Takes count bits; false when that passes the reader's limit.
static bool takeBits(BitReader* reader, int count, uint32_t* value)
{
    if (reader->position + (uint64_t)count > reader->limitBits)
        return false;
    *value = peekBits(reader, count);
    reader->position += count;
    return true;
}

int buildHuffmanTable(HuffmanCode* code, const uint8_t* lengths, int count, int firstLevelBits)
{
    // 1. Count the codes of each length.
    memset(code, 0, sizeof *code);
    code->symbolCount = count;
    code->firstLevelBits = firstLevelBits;
    for (int s = 0; s < count; s++) {
        if (lengths[s] > MAX_CODE_LENGTH)
            return codeLengthTooLong;
        if (lengths[s] != 0) {
            code->countOfLength[lengths[s]]++;
            code->usedCount++;
            code->onlySymbol = s;
        }
    }
    // 2. No symbol, or one symbol: decoded without taking bits. One symbol
    //    must have the length 1.
    if (code->usedCount == 0) {
        code->onlySymbol = 0;
        return 0;
    }
    if (code->usedCount == 1)
        return lengths[code->onlySymbol] == 1 ? 0 : singleCodeBroken;
    // 3. Otherwise the code must be complete: pairs of codes of each length
    //    join into one code of the next shorter length, down to one root.
    uint32_t carry = 0;
    for (int length = MAX_CODE_LENGTH; length >= 1; length--) {
        uint32_t total = code->countOfLength[length] + carry;
        if (total % 2 != 0)
            return codeOversubscribed;
        carry = total / 2;
    }
    if (carry != 1)
        return codeIncomplete;
    // 4. Canonical codes: the first code of each length, and the symbols
    //    sorted by length, then by symbol.
    uint32_t next = 0;
    uint32_t slot = 0;
    for (int length = 1; length <= MAX_CODE_LENGTH; length++) {
        next = (next + code->countOfLength[length - 1]) << 1;
        code->firstCodeOfLength[length] = next;
        code->firstSlotOfLength[length] = slot;
        slot += code->countOfLength[length];
    }
    uint32_t filled[MAX_CODE_LENGTH + 1] = {};
    for (int s = 0; s < count; s++) {
        int length = lengths[s];
        if (length == 0)
            continue;
        code->sortedSymbols[code->firstSlotOfLength[length] + filled[length]] = (uint16_t)s;
        uint32_t codeValue = code->firstCodeOfLength[length] + filled[length];
        filled[length]++;
        // 5. Short codes fill every first-level entry they prefix.
        if (length <= firstLevelBits) {
            uint32_t first = codeValue << (firstLevelBits - length);
            uint32_t span = 1u << (firstLevelBits - length);
            for (uint32_t j = 0; j < span; j++)
                code->firstLevel[first + j] = (uint16_t)(s << 5 | length);
        }
    }
    return 0;
}

// Decodes one symbol; false when its code runs past the reader's limit.
static bool decodeSymbol(const HuffmanCode* code, BitReader* reader, int* symbol)
{
    uint32_t bits;
    if (code->usedCount < 2) {
        *symbol = code->onlySymbol;
        return true;
    }
    uint16_t entry = code->firstLevel[peekBits(reader, code->firstLevelBits)];
    if (entry != 0) {
        *symbol = entry >> 5;
        return takeBits(reader, entry & 31, &bits);
    }
    for (int length = code->firstLevelBits + 1; length <= MAX_CODE_LENGTH; length++) {
        uint32_t value = peekBits(reader, length);
        uint32_t offset = value - code->firstCodeOfLength[length];
        if (value >= code->firstCodeOfLength[length] && offset < code->countOfLength[length]) {
            *symbol = code->sortedSymbols[code->firstSlotOfLength[length] + offset];
            return takeBits(reader, length, &bits);
        }
    }
    return false; // a complete code always matches; kept for safety
}

int readCodeLengths(BitReader* reader, uint8_t* lengths, int count)
{
    // 1. A flag bit: 1 means every length is 0 (an empty code).
    uint32_t flag;
    if (!takeBits(reader, 1, &flag))
        return codeLengthsBroken;
    if (flag == 1) {
        memset(lengths, 0, count);
        return 0;
    }
    int stored = 0;
    if (count <= 128) {
        // 2. Short codes: a width, then values of that width; a 0 is followed
        //    by a 4-bit count of further zeros.
        uint32_t width, value, run;
        if (!takeBits(reader, 5, &width))
            return codeLengthsBroken;
        while (stored < count) {
            if (!takeBits(reader, (int)width, &value))
                return codeLengthsBroken;
            lengths[stored++] = (uint8_t)(value > 255 ? 255 : value);
            if (value != 0)
                continue;
            if (!takeBits(reader, 4, &run))
                return codeLengthsBroken;
            if ((int)run > count - stored)
                return zeroRunTooLong;
            memset(lengths + stored, 0, run);
            stored += (int)run;
        }
        return 0;
    }
    // 3. The 1024-symbol code: first the 128 lengths of two 64-symbol codes,
    //    read the same way from their own flag bit on; A codes the values,
    //    B the run lengths.
    uint8_t shortLengths[128];
    int code = readCodeLengths(reader, shortLengths, 128);
    if (code != 0)
        return code;
    static thread_local HuffmanCode valueCode, runCode;
    if ((code = buildHuffmanTable(&valueCode, shortLengths, 64, 8)) != 0 ||
        (code = buildHuffmanTable(&runCode, shortLengths + 64, 64, 8)) != 0)
        return code;
    // 4. Values below 32 are lengths; a value from 32 on repeats the length
    //    value - 32, as often as the run-length symbol says.
    while (stored < count) {
        int s, t;
        if (!decodeSymbol(&valueCode, reader, &s))
            return codeLengthsBroken;
        if (s < 32) {
            lengths[stored++] = (uint8_t)s;
            continue;
        }
        if (!decodeSymbol(&runCode, reader, &t))
            return codeLengthsBroken;
        uint64_t run;
        if (t < 32) {
            run = (uint64_t)t + 2;
        } else {
            uint32_t extra;
            int e = t - 32;
            if (!takeBits(reader, e, &extra))
                return codeLengthsBroken;
            run = (1ull << e) + extra + 33;
        }
        if (run > (uint64_t)(count - stored))
            return repeatRunTooLong;
        memset(lengths + stored, s - 32, (size_t)run);
        stored += (int)run;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Header
// ---------------------------------------------------------------------------

void releaseCompressedFile(CompressedFileInfo* info)
{
    if (info == nullptr)
        return;
    free(info->blockOffsets);
    free(info);
}

uint64_t getBlockOffset(const CompressedFileInfo* info, uint32_t i)
{
    return info->blockOffsets[i];
}

int getBlockSize(const CompressedFileInfo* info, uint32_t i)
{
    return i + 1 == info->blockCount ? info->lastBlockSize : info->blockSize;
}

// Checks and decodes a header already read in full (header[0..H-1], with
// DECODE_INPUT_PADDING zeroed bytes after it) into info.
static int readHeaderStreams(CompressedFileInfo* info, const uint8_t* header, uint64_t headerLength)
{
    const int b = header[70];
    const uint32_t n = readBigEndian32(header + 72);
    BitReader reader{header, (headerLength - 4) * 8, (80 + 8 * (uint64_t)n) * 8};
    uint32_t value = 0;
    // 1. Bit stream 1: the compressed lengths, the last block's size (0 is
    //    2^B), then the 24 distances as they are. A distance that no copy
    //    can use (0, or beyond the block) is refused only where a copy uses it.
    info->blockOffsets[0] = headerLength;
    for (uint64_t i = 0; i <= n; i++) {
        takeBits(&reader, b, &value); // inside the header: the layout was checked
        uint64_t size = value == 0 ? 1ull << b : value;
        if (i < n)
            info->blockOffsets[i + 1] = info->blockOffsets[i] + size;
        else
            info->lastBlockSize = (int32_t)size;
    }
    for (int d = 0; d < DISTANCE_COUNT; d++) {
        takeBits(&reader, b, &value);
        info->distanceBases[d] = (int32_t)value;
    }
    // 2. Bit stream 2, from the next byte: the code lengths of the 1024 symbols.
    reader.position = (reader.position + 7) & ~(uint64_t)7;
    uint8_t lengths[MAIN_SYMBOL_COUNT];
    if (readCodeLengths(&reader, lengths, MAIN_SYMBOL_COUNT) != 0)
        return codeLengthsBroken;
    if (buildHuffmanTable(&info->huffmanTable, lengths, MAIN_SYMBOL_COUNT, MAIN_FIRST_LEVEL_BITS) !=
        0)
        return codeBroken;
    info->blockSizeLog2 = b;
    info->blockSize = 1 << b;
    info->blockCount = n;
    return 0;
}

int openCompressedFile(CompressedFileInfo** result, FILE* file)
{
    // 1. The CRC table; no result yet.
    initialiseCrcTable();
    if (result == nullptr)
        return noResultPlace;
    *result = nullptr;
    // 2. The fixed fields: header length, block size, distance count and the
    //    constant bytes. The 64 signature bytes are read but not compared.
    uint8_t fixed[80];
    const int64_t fileLength = getFileLength(file);
    if (fileLength < 80 || seekFile(file, 0) != 0 || fread(fixed, 1, 80, file) != 80)
        return fileTooShort;
    const uint64_t headerLength = readBigEndian32(fixed + 64);
    const int b = fixed[70];
    if (b > 16 || headerLength < 84)
        return headerFieldsBroken;
    if (fixed[71] != DISTANCE_COUNT)
        return distanceCountBroken;
    if (fixed[76] != 0x00 || fixed[77] != 0x40 || fixed[78] != 0x01 || fixed[79] != 0xF5)
        return headerConstantBroken;
    // 3. The header must lie in the file, and the block information and bit
    //    stream 1 before the CRC (in 64 bits: the counts are unchecked).
    const uint64_t n = readBigEndian32(fixed + 72);
    const uint64_t codeLengthStart = 80 + 8 * n + (b * (n + 25) + 7) / 8;
    if (headerLength > (uint64_t)fileLength)
        return headerTooShort;
    if (codeLengthStart >= headerLength - 4)
        return headerLayoutBroken;
    // 4. The whole header, and its CRC over bytes 0 to H - 5.
    uint8_t* header = headerLength > SIZE_MAX - DECODE_INPUT_PADDING
                          ? nullptr
                          : (uint8_t*)calloc((size_t)headerLength + DECODE_INPUT_PADDING, 1);
    if (header == nullptr)
        return noHeaderMemory;
    memcpy(header, fixed, 80);
    if (fread(header + 80, 1, (size_t)(headerLength - 80), file) != headerLength - 80) {
        free(header);
        return headerTooShort;
    }
    if (updateCrc(0, header, (size_t)headerLength - 4) !=
        readBigEndian32(header + headerLength - 4)) {
        free(header);
        return headerCrcBroken;
    }
    // 5. The record with all n + 1 block boundaries, then the bit streams.
    CompressedFileInfo* info = (CompressedFileInfo*)calloc(1, sizeof(CompressedFileInfo));
    if (info == nullptr) {
        free(header);
        return noInfoMemory;
    }
    info->blockOffsets = (uint64_t*)malloc((size_t)(n + 1) * sizeof(uint64_t));
    if (info->blockOffsets == nullptr) {
        free(header);
        free(info);
        return noOffsetMemory;
    }
    int code = readHeaderStreams(info, header, headerLength);
    free(header);
    if (code != 0) {
        releaseCompressedFile(info);
        return code;
    }
    *result = info;
    return 0;
}

// ---------------------------------------------------------------------------
// Blocks
// ---------------------------------------------------------------------------

int initialiseDecodeBlock(DecodeBlock* record, int blockSize, uint8_t* output)
{
    if (record == nullptr)
        return noDecodeRecord;
    record->decodedData = nullptr;
    record->outputBuffer = output;
    record->inputData = record->inputArea;
    record->decoderMagic = DECODER_MAGIC;
    record->decodedLength = -1;
    record->outputSize = -1;
    record->decodedBlock = -1;
    record->readBlock = -1;
    record->expectedSize = 0;
    record->compressedLength = 0;
    record->outputCursor = 0;
    record->copySource = 0;
    record->copyLength = 0;
    record->bitPosition = 0;
    record->outputCapacity = output == nullptr ? 0 : blockSize;
    return 0;
}

int createDecodeBlock(DecodeBlock** result, int blockSize)
{
    if (result == nullptr)
        return noDecodeResultPlace;
    *result = nullptr;
    DecodeBlock* record = (DecodeBlock*)calloc(1, sizeof(DecodeBlock));
    if (record == nullptr)
        return noDecodeMemory;
    if (initialiseDecodeBlock(record, blockSize, nullptr) != 0) {
        free(record);
        return decodeRecordBroken;
    }
    *result = record;
    return 0;
}

void releaseDecodeBlock(DecodeBlock* record) { free(record); }

int readCompressedBlock(DecodeBlock* record, const CompressedFileInfo* info, FILE* file, uint32_t i)
{
    // 1. An initialised record and a block of the file.
    if (record == nullptr || record->decoderMagic != DECODER_MAGIC)
        return readRecordUninitialised;
    if (info == nullptr || i >= info->blockCount)
        return blockNumberTooLarge;
    // 2. Sizes: the block must fit the input area and the caller's output.
    record->readBlock = (int32_t)i;
    record->expectedSize = getBlockSize(info, i);
    const uint64_t length = getBlockOffset(info, i + 1) - getBlockOffset(info, i);
    if (length > DECODE_INPUT_SIZE || record->expectedSize > record->outputCapacity)
        return blockTooLong;
    record->compressedLength = (int32_t)length;
    // 3. The compressed bytes, followed by zeroed padding.
    if (seekFile(file, getBlockOffset(info, i)) != 0)
        return blockSeekFailed;
    if (fread(record->inputArea, 1, (size_t)length, file) != length)
        return blockReadShort;
    memset(record->inputArea + length, 0, DECODE_INPUT_PADDING);
    // 4. A block stored at its full size is copied as it is.
    record->copyLength = 0;
    record->bitPosition = 0;
    if (record->compressedLength == record->expectedSize) {
        memcpy(record->outputBuffer, record->inputArea, (size_t)length);
        record->outputCursor = record->compressedLength;
        record->decodedLength = record->compressedLength;
    } else {
        record->outputCursor = 0;
        record->decodedLength = 0;
    }
    // 5. The output now belongs to this block.
    record->decodedBlock = (int32_t)i;
    record->decodedData = record->outputBuffer;
    record->outputSize = record->expectedSize;
    return 0;
}

// Decodes until end bytes of output exist, continuing a copy cut off by the
// previous call first.
static int expandBlock(const CompressedFileInfo* info, DecodeBlock* record, int end)
{
    uint8_t* output = record->outputBuffer;
    int cursor = record->outputCursor;
    int source = record->copySource;
    int pending = record->copyLength;
    BitReader reader{record->inputData, (uint64_t)record->compressedLength * 8,
                     record->bitPosition};
    int error = 0;
    // 1. The rest of a copy cut off at the previous end.
    while (pending > 0 && cursor < end) {
        output[cursor++] = output[source++];
        pending--;
    }
    // 2. Symbols until the requested end: literals, and copies of earlier
    //    bytes of this block.
    while (cursor < end) {
        int s;
        if (!decodeSymbol(&info->huffmanTable, &reader, &s)) {
            error = blockBitsExhausted;
            break;
        }
        if (s < 256) {
            output[cursor++] = (uint8_t)s;
            continue;
        }
        const int distance = info->distanceBases[(s - 256) >> 5];
        const int c = (s - 256) & 31;
        int length = c + 1;
        if (c >= 15) {
            const int k = c - 14;
            uint32_t extra;
            if (!takeBits(&reader, k, &extra)) {
                error = blockBitsExhausted;
                break;
            }
            length = (1 << k) + (int)extra + 14;
        }
        // A copy must start inside the bytes already written: a distance
        // of 0 would read the byte about to be written.
        if (distance < 1 || distance > cursor) {
            error = copyBeforeBlockStart;
            break;
        }
        // 3. Byte by byte, so that an overlapping copy repeats recent bytes;
        //    what passes the end is kept for the next call.
        source = cursor - distance;
        while (length > 0 && cursor < end) {
            output[cursor++] = output[source++];
            length--;
        }
        pending = length;
    }
    // 4. Save the state for a later call.
    record->outputCursor = cursor;
    record->copySource = source;
    record->copyLength = pending;
    record->bitPosition = (uint32_t)reader.position;
    return error;
}

int decodeBlock(DecodeBlock* record, const CompressedFileInfo* info, int size)
{
    // An initialised record and a size within the block.
    if (record == nullptr || record->decoderMagic != DECODER_MAGIC)
        return decodeRecordUninitialised;
    if (size < 1 || size > record->expectedSize || record->decodedBlock < 0)
        return decodeSizeBroken;
    int error = expandBlock(info, record, size);
    // What the output holds now.
    record->decodedLength = record->outputCursor;
    record->decodedData = record->outputBuffer;
    record->outputSize = record->expectedSize;
    if (error != 0)
        return error;
    // A full block must not end inside a copy.
    if (record->decodedLength > record->expectedSize)
        return blockDecodedTooLong;
    if (record->decodedLength == record->expectedSize && record->copyLength != 0)
        return copyPastBlockEnd;
    return 0;
}
