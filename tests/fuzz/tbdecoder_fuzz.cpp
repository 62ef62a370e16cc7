// Compressed table files under fuzzing: the input's first byte chooses how
// it is read, the rest is the file. Bit 0 seals the header with a correct
// CRC first, so that damaged code lengths and blocks get past the header
// check; bit 1 decodes every block in two steps (a prefix, then the rest).
// Whatever the file holds, reading it must give an error code or bytes,
// never an access outside the decoder's buffers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tablebase/decoder.h"

namespace {

constexpr int OUTPUT_AREA = 8228;
constexpr uint32_t MOST_BLOCKS = 64;

uint32_t readBigEndian32(const uint8_t* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

void sealHeader(std::vector<uint8_t>& file)
{
    if (file.size() < 84)
        return;
    const uint32_t h = readBigEndian32(file.data() + 64);
    if (h < 84 || h > file.size())
        return;
    const uint32_t crc = updateCrc(0, file.data(), h - 4);
    for (int i = 0; i < 4; i++)
        file[h - 4 + i] = (uint8_t)(crc >> (24 - 8 * i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    std::vector<uint8_t> file(data + 1, data + size);
    if (mode & 1)
        sealHeader(file);
    FILE* stream = fmemopen(file.data(), file.size(), "rb");
    if (stream == nullptr)
        return 0;
    CompressedFileInfo* info = nullptr;
    if (openCompressedFile(&info, stream) == 0) {
        DecodeBlock* record = nullptr;
        if (createDecodeBlock(&record, 8192) == 0) {
            std::vector<uint8_t> output(OUTPUT_AREA);
            const uint32_t blocks = info->blockCount < MOST_BLOCKS ? info->blockCount : MOST_BLOCKS;
            for (uint32_t i = 0; i < blocks; i++) {
                initialiseDecodeBlock(record, 8192, output.data());
                if (readCompressedBlock(record, info, stream, i) != 0)
                    continue;
                if ((mode & 2) && record->expectedSize > 1)
                    decodeBlock(record, info, record->expectedSize / 2);
                if (decodeBlock(record, info, record->expectedSize) == 0 &&
                    record->decodedLength != record->expectedSize)
                    __builtin_trap(); // a block decoded without error is whole
            }
            releaseDecodeBlock(record);
        }
        releaseCompressedFile(info);
    }
    fclose(stream);
    return 0;
}
