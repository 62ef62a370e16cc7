#include "tablebase/registration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <vector>

#include "core/io.h"
#include "tablebase/cache.h"
#include "tablebase/decoder.h"
#include "tbindex/indexframe.h"

// Static storage starts zeroed, so the file, header and chain pointers are null and the paths
// empty before the first registration releases them.
TableFiles tableFiles[TABLEBASE_DESCRIPTOR_COUNT];
bool tablebasesReady = false;
int compressedFileCount = 0;
DecodeBlock* sharedDecodeBlock = nullptr;
std::atomic_flag tablebaseLock = ATOMIC_FLAG_INIT;

constexpr int LARGEST_FIVE_MAN_TABLE = 145;

// The lock is not recursive: a thread that takes it twice spins forever. Functions called with it
// held, such as registerTablebases, must therefore not call setTablebasePath. Acquire here pairs
// with release in unlockTablebase, so the next holder sees the registry as the last one left it.
void lockTablebase()
{
    while (tablebaseLock.test_and_set(std::memory_order_acquire)) {
    }
}

void unlockTablebase() { tablebaseLock.clear(std::memory_order_release); }

void failTablebase(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    vprintf(format, arguments);
    va_end(arguments);
    fflush(stdout);
    exit(1);
}

int initialiseTablebase(const char* tablebasePaths)
{
    // Puts the flag into the clear state before its first use; a call while another thread holds
    // the lock would break that thread's exclusion.
    unlockTablebase();
    if (tablebasePaths == nullptr)
        return 0;
    return setTablebasePath(tablebasePaths);
}

int setTablebasePath(const std::string& list)
{
    lockTablebase();
    // Register the list (the previous registry is released first).
    int largest = registerTablebases(&list);
    // No table: say so; nothing can be probed.
    if (largest <= 0) {
        printMessage("### Error while looking for tablebases in %s ###\n", list.c_str());
        tablebasesReady = false;
        unlockTablebase();
        return -1;
    }
    // A fresh 4 MiB block cache.
    int result = 0;
    if (resizeBlockCache(4) != 0) {
        closeAllTableFiles();
        result = -1;
    } else {
        tablebasesReady = true;
    }
    unlockTablebase();
    return result;
}

int getExtentCount(int tableId, int side)
{
    const TablebaseDescriptor& d = tablebaseDescriptors[tableId];
    if (!(d.flags & splitFile))
        return 1;
    const uint64_t bytes =
        d.entryCounts[getTableSide(tableId, side)] * ((d.flags & wideEntries) ? 2 : 1);
    // Rounds up by adding one: 3,000,000,000 byte entries give 1 + 1 = 2 extents, and the same
    // number of wide entries 2 + 1 = 3. An exact multiple of 2^31 counts one extra, where
    // registerTable stops if no such file opens.
    uint64_t count = bytes / EXTENT_BYTES + 1;
    return count > MAX_TABLE_EXTENTS ? MAX_TABLE_EXTENTS : (int)count;
}

char getExtentCharacter(int extent)
{
    return extent < 10 ? (char)('0' + extent) : (char)('a' + extent - 10);
}

int listTableFileNames(const std::string& directory, int tableId, int side, int extent,
                       std::string names[5])
{
    const TablebaseDescriptor& d = tablebaseDescriptors[tableId];
    std::string stem = directory;
    if (!stem.empty() && stem.back() != '/')
        stem += '/';
    stem += d.tableName;
    const char* sideName = side == 0 ? "nbw" : "nbb";
    if (d.flags & splitFile) {
        // Split tables: the extent's plain and compressed names only.
        names[0] = stem + "." + getExtentCharacter(extent) + "." + sideName;
        names[1] = names[0] + ".emd";
        return 2;
    }
    // The plain name must stay first, because registerTableExtent takes index 0 as uncompressed
    // and all others as compressed. For directory "tb", table "kqk" and side 0 the order is
    // tb/kqk.nbw, tb/kqk.nbw.emd, tb/kqk_nbw.emd, tb/kqk_nbw_emd, tb/kqknbw.emd.
    names[0] = stem + "." + sideName;
    names[1] = names[0] + ".emd";
    names[2] = stem + "_" + sideName + ".emd";
    names[3] = stem + "_" + sideName + "_emd";
    if (tableId > LARGEST_FIVE_MAN_TABLE)
        return 4;
    names[4] = stem + sideName + ".emd";
    return 5;
}

int splitDirectoryList(const std::string& list, std::string* directories, int capacity)
{
    int count = 0;
    size_t start = 0;
    // Running to i == size closes the last piece, which has no separator behind it. "a;b" gives 2
    // pieces and an empty list gives 1 empty one.
    for (size_t i = 0; i <= list.size(); i++) {
        if (i < list.size() && list[i] != ',' && list[i] != ':' && list[i] != ';')
            continue;
        // Pieces beyond the capacity are counted but not stored, so a first call with null and 0
        // tells how many strings to provide.
        if (count < capacity)
            directories[count] = list.substr(start, i - start);
        count++;
        start = i + 1;
    }
    return count;
}

bool isExtentRegistered(int tableId, int side, int extent)
{
    return !tableFiles[tableId].extentPaths[getTableSide(tableId, side)][extent].empty();
}

bool isTableRegistered(int tableId, int side)
{
    if (tableId <= 0 || tableId > TABLEBASE_TABLE_COUNT)
        return false;
    return isExtentRegistered(tableId, side, 0);
}

void checkTableSize(int tableId, int side, int extent, uint64_t entries, const std::string& path)
{
    const TablebaseDescriptor& d = tablebaseDescriptors[tableId];
    uint64_t count = d.entryCounts[getTableSide(tableId, side)];
    // A record without an entry count gives nothing to compare with, so any size passes.
    if (count == 0)
        return;
    uint64_t full = count;
    if (d.flags & splitFile) {
        full = (d.flags & wideEntries) ? EXTENT_BYTES / 2 : EXTENT_BYTES;
        // What is left for the last extent: 3,000,000,000 byte entries leave 852,516,352 after one
        // full extent of 2,147,483,648. Either size is accepted for each extent, whatever its
        // number.
        count %= full;
    }
    if (entries != full && entries != count)
        failTablebase("*** %s corrupted %llu %llu %llu\n", path.c_str(), (unsigned long long)full,
                      (unsigned long long)count, (unsigned long long)entries);
}

FILE* openRegularFile(const char* path)
{
    // Only a regular file can be a table: a directory or a device of that
    // name is passed over like a missing file.
    struct stat64 status;
    if (stat64(path, &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    // Open without blocking, in case a FIFO took the name since the test,
    // and test what was opened.
    const int descriptor = open64(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    if (fstat64(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return nullptr;
    }
    // Plain blocking reads from here on.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags != -1)
        fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    FILE* file = fdopen(descriptor, "rb");
    if (file == nullptr)
        close(descriptor);
    return file;
}

bool registerTableExtent(const std::string& directory, int tableId, int side, int extent)
{
    const TablebaseDescriptor& d = tablebaseDescriptors[tableId];
    side = getTableSide(tableId, side);
    // 1. A table found in an earlier directory is kept.
    if (isExtentRegistered(tableId, side, extent))
        return true;
    // 2. The first name that opens as a regular file: the plain file, then
    //    the compressed ones.
    std::string names[5];
    const int nameCount = listTableFileNames(directory, tableId, side, extent, names);
    FILE* file = nullptr;
    int found = 0;
    for (; found < nameCount; found++) {
        if ((file = openRegularFile(names[found].c_str())) != nullptr)
            break;
    }
    if (file == nullptr)
        return false;
    const std::string& path = names[found];
    CompressedFileInfo* info = nullptr;
    if (found == 0) {
        // 3. Plain file: its length is its entry count (checked where it can
        //    be: byte entries of tables below 2^31 entries).
        if (!(d.flags & wideEntries) && d.entryCounts[side] < EXTENT_BYTES) {
            int64_t length = getFileLength(file);
            if (length < 0)
                failTablebase("*** Seek in %s failed\n", path.c_str());
            checkTableSize(tableId, side, extent, (uint64_t)length, path);
        }
    } else {
        // 4. Compressed file: its header must read, with 8192-byte blocks,
        //    and the blocks must hold the table's entry count.
        compressedFileCount++;
        int code = openCompressedFile(&info, file);
        if (code != 0) {
            printf("*** Unable to read %s - ", path.c_str());
            switch (getDecodeErrorKind(code)) {
            case DECODE_READ_ERROR:
                failTablebase("read error\n");
            case DECODE_OUT_OF_MEMORY:
                failTablebase("out of memory\n");
            case DECODE_BROKEN_FILE:
                failTablebase("file broken\n");
            default:
                failTablebase("error %d\n", code);
            }
        }
        if (info->blockSize != 8192)
            failTablebase("*** %s: Unsupported block size %d\n", path.c_str(), info->blockSize);
        uint64_t entries = 0;
        if (info->blockCount > 0)
            entries =
                (uint64_t)info->blockSize * (info->blockCount - 1) + (uint64_t)info->lastBlockSize;
        if (d.flags & wideEntries)
            entries /= 2;
        checkTableSize(tableId, side, extent, entries, path);
    }
    // 5. Files are opened again by the block cache when first read.
    fclose(file);
    // 6. The table can be found by its material from now on.
    if (!registerTableMaterial(&d))
        failTablebase("*** Unable to register %s\n", path.c_str());
    // 7. Keep the path, the chain heads of the side and the header.
    TableFiles& files = tableFiles[tableId];
    files.extentPaths[side][extent] = path;
    if (files.cacheBuckets[side] == nullptr) {
        files.cacheBuckets[side] = (CacheSlot**)allocateCounted(CACHE_CHAINS * sizeof(CacheSlot*));
        for (int c = 0; c < CACHE_CHAINS; c++)
            files.cacheBuckets[side][c] = nullptr;
    }
    files.compressedInfo[side][extent] = info;
    return true;
}

bool registerTable(const std::string& directory, int tableId, int side)
{
    bool any = false;
    const int extents = getExtentCount(tableId, side);
    for (int extent = 0; extent < extents; extent++) {
        // Stopping at the first gap means that extent 0 stands for the whole side in
        // isTableRegistered. An extent kept from an earlier directory counts as found, so a later
        // directory can supply the ones after it.
        if (!registerTableExtent(directory, tableId, side, extent))
            break;
        any = true;
    }
    return any;
}

// Releases everything the registry holds for the table side.
static void releaseTableSide(int tableId, int side)
{
    TableFiles& files = tableFiles[tableId];
    closeTableFiles(tableId, side);
    // Frees only the array of heads, not the slots they point to; registerTablebases resets the
    // block cache afterwards.
    free(files.cacheBuckets[side]);
    files.cacheBuckets[side] = nullptr;
    for (int extent = 0; extent < MAX_TABLE_EXTENTS; extent++) {
        // Swapping with an empty string gives up the path's memory as well as its text, and an
        // empty path marks the extent as not registered.
        std::string().swap(files.extentPaths[side][extent]);
        releaseCompressedFile(files.compressedInfo[side][extent]);
        files.compressedInfo[side][extent] = nullptr;
    }
}

int registerTablebases(const std::string* list)
{
    // 1. Files closed; the material tree (and the index tables) built once.
    closeAllTableFiles();
    buildEnumerationTables();
    // Must come before any table is registered, as registerTableMaterial fails without the tree.
    // Ids from an earlier list stay in the tree, so a probe must also ask isTableAvailable.
    buildMaterialTree();
    // 2. The previous registry is released, and with it every cached block.
    for (int id = 1; id <= TABLEBASE_TABLE_COUNT; id++) {
        releaseTableSide(id, 0);
        releaseTableSide(id, 1);
    }
    releaseDecodeBlock(sharedDecodeBlock);
    sharedDecodeBlock = nullptr;
    resetBlockCache();
    // 3. No list: the registry stays empty and no table can be probed.
    if (list == nullptr)
        return 0;
    // 4. Every directory of the list, in order; a table found in an earlier
    //    directory is kept.
    const int directoryCount = splitDirectoryList(*list, nullptr, 0);
    std::vector<std::string> directories(directoryCount);
    splitDirectoryList(*list, directories.data(), directoryCount);
    int largest = 0;
    for (const std::string& directory : directories) {
        for (int id = 1; id <= TABLEBASE_TABLE_COUNT; id++) {
            bool found = registerTable(directory, id, 0);
            // The call stands left of || so that side 1 is registered even when side 0 was found.
            if (!(tablebaseDescriptors[id].flags & symmetricTable))
                found = registerTable(directory, id, 1) || found;
            if (found && id > largest)
                largest = id;
        }
    }
    // 5. The decoder record, once compressed files exist.
    if (compressedFileCount != 0 && sharedDecodeBlock == nullptr) {
        // As the count of compressed files is never reset, a later list of plain files alone also
        // gets a decoder record.
        int code = createDecodeBlock(&sharedDecodeBlock, 8192);
        if (code != 0)
            failTablebase("*** Cannot allocate decode block: error code %d\n", code);
    }
    // 6. The size of the largest table found.
    return largest >= 146 ? 6 : largest >= 36 ? 5 : largest >= 6 ? 4 : largest >= 1 ? 3 : 0;
}

// Once extent 0 is withdrawn, isTableRegistered is false for the side and probes get no result
// from it. Chain heads and the ids in the material tree stay.
void withdrawExtent(int tableId, int side, int extent)
{
    TableFiles& files = tableFiles[tableId];
    side = getTableSide(tableId, side);
    if (files.extentFiles[side][extent] != nullptr)
        fclose(files.extentFiles[side][extent]);
    files.extentFiles[side][extent] = nullptr;
    std::string().swap(files.extentPaths[side][extent]);
    releaseCompressedFile(files.compressedInfo[side][extent]);
    files.compressedInfo[side][extent] = nullptr;
}

// Paths and headers are kept, so the extents remain registered and can be opened again.
void closeTableFiles(int tableId, int side)
{
    TableFiles& files = tableFiles[tableId];
    side = getTableSide(tableId, side);
    for (int extent = 0; extent < MAX_TABLE_EXTENTS; extent++) {
        if (files.extentFiles[side][extent] != nullptr)
            fclose(files.extentFiles[side][extent]);
        // Null prevents a second fclose: for a symmetric table closeAllTableFiles comes here twice
        // with the same side 0.
        files.extentFiles[side][extent] = nullptr;
    }
}

void closeAllTableFiles()
{
    for (int id = 1; id <= TABLEBASE_TABLE_COUNT; id++) {
        closeTableFiles(id, 0);
        closeTableFiles(id, 1);
    }
}
