#include "reports/fast_deflate.h"

#include <QByteArray>

#include <dlfcn.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// How it works: libxlsxwriter opens each zip entry with one call into the shared
// minizip library, zipOpenNewFileInZip4_64(), asking for Z_DEFLATED at
// Z_DEFAULT_COMPRESSION. The program defines a function of that name itself; the
// dynamic linker binds libxlsxwriter's call to the program's definition before the
// library's, and this definition hands every call on to minizip's own (found with
// dlsym(RTLD_NEXT)), unchanged except for the level inside a FastDeflate scope.
//
// Inside such a scope an entry is also deflated on both processor cores: it is opened raw
// (minizip stores what it is given), the program's zipWriteInFileInZip() keeps its bytes
// and their CRC, and the program's zipCloseFileInZip() deflates them in blocks of 1 MiB,
// every other block on a second thread, each block a raw deflate stream ended by a sync
// flush (the last by the stream's end), so that the blocks one after the other are one
// valid deflate stream. The compressed bytes go to minizip as they are, and the entry is
// closed with the size and CRC of the bytes kept. Entries opened outside a scope, or on
// another thread, pass through untouched.

namespace {

thread_local bool t_fastDeflate = false;

using OpenEntry = int (*)(zipFile, const char*, const zip_fileinfo*, const void*, uInt, const void*, uInt, const char*,
                          int, int, int, int, int, int, const char*, uLong, uLong, uLong, int);

// minizip's own functions: the next definitions after the program's.
OpenEntry minizipOpenEntry()
{
    static const OpenEntry real = reinterpret_cast<OpenEntry>(dlsym(RTLD_NEXT, "zipOpenNewFileInZip4_64"));
    return real;
}

using WriteEntry = int (*)(zipFile, const void*, unsigned);
WriteEntry minizipWrite()
{
    static const WriteEntry real = reinterpret_cast<WriteEntry>(dlsym(RTLD_NEXT, "zipWriteInFileInZip"));
    return real;
}

using CloseEntry = int (*)(zipFile);
CloseEntry minizipClose()
{
    static const CloseEntry real = reinterpret_cast<CloseEntry>(dlsym(RTLD_NEXT, "zipCloseFileInZip"));
    return real;
}

constexpr qsizetype kBlock = 1 << 20;

// The entry being deflated on both cores: its zip and its bytes so far.
struct KeptEntry
{
    zipFile file = nullptr;
    QByteArray bytes;
    uLong crc = crc32(0L, Z_NULL, 0);
};
thread_local std::unique_ptr<KeptEntry> t_kept;

// One block as a raw deflate stream at the fastest level, ended by a sync flush, or, for
// the last block, by the end of the stream. Empty when zlib fails.
QByteArray deflateBlock(const char* data, qsizetype size, bool last)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&stream, uLong(size))) + 16, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = uInt(size);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool done = last ? result == Z_STREAM_END : (result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0);
    out.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return done ? out : QByteArray();
}

// The kept bytes deflated, block by block, on this thread and a second one; nothing when
// a block could not be deflated.
std::optional<std::vector<QByteArray>> deflateKept(const QByteArray& bytes)
{
    const qsizetype count = std::max<qsizetype>(1, (bytes.size() + kBlock - 1) / kBlock);
    std::vector<QByteArray> blocks(static_cast<size_t>(count));
    const auto deflateEvery = [&](qsizetype first) {
        for (qsizetype i = first; i < count; i += 2) {
            const qsizetype begin = i * kBlock;
            const qsizetype size = std::min(kBlock, bytes.size() - begin);
            blocks[size_t(i)] = deflateBlock(bytes.constData() + begin, size, i == count - 1);
        }
    };
    if (count > 1) {
        std::thread second(deflateEvery, 1);
        deflateEvery(0);
        second.join();
    } else {
        deflateEvery(0);
    }
    if (std::any_of(blocks.cbegin(), blocks.cend(), [](const QByteArray& b) { return b.isEmpty(); }))
        return std::nullopt;
    return blocks;
}

} // namespace

FastDeflate::FastDeflate() : m_outer(t_fastDeflate)
{
    t_fastDeflate = true;
}

FastDeflate::~FastDeflate()
{
    t_fastDeflate = m_outer;
}

extern "C" int zipOpenNewFileInZip4_64(zipFile file, const char* filename, const zip_fileinfo* zipfi,
                                       const void* extrafield_local, uInt size_extrafield_local,
                                       const void* extrafield_global, uInt size_extrafield_global, const char* comment,
                                       int method, int level, int raw, int windowBits, int memLevel, int strategy,
                                       const char* password, uLong crcForCrypting, uLong versionMadeBy, uLong flagBase,
                                       int zip64)
{
    const OpenEntry real = minizipOpenEntry();
    // Without minizip's function there is nothing to hand on to: the entry is refused, so
    // the workbook fails with a reason instead of being written wrong.
    if (!real)
        return ZIP_INTERNALERROR;
    // Only a plain deflated entry at the default level becomes a fast one; anything else
    // (stored, raw, a level chosen on purpose) goes on exactly as asked.
    if (!(t_fastDeflate && method == Z_DEFLATED && level == Z_DEFAULT_COMPRESSION && raw == 0) || !minizipWrite() ||
        !minizipClose())
        return real(file, filename, zipfi, extrafield_local, size_extrafield_local, extrafield_global,
                    size_extrafield_global, comment, method, level, raw, windowBits, memLevel, strategy, password,
                    crcForCrypting, versionMadeBy, flagBase, zip64);
    // The level still goes into the entry's flags; the bytes are deflated here.
    const int result = real(file, filename, zipfi, extrafield_local, size_extrafield_local, extrafield_global,
                            size_extrafield_global, comment, method, Z_BEST_SPEED, 1, windowBits, memLevel, strategy,
                            password, crcForCrypting, versionMadeBy, flagBase, zip64);
    if (result == ZIP_OK) {
        t_kept = std::make_unique<KeptEntry>();
        t_kept->file = file;
    }
    return result;
}

extern "C" int zipWriteInFileInZip(zipFile file, const void* buf, unsigned len)
{
    if (!t_kept || t_kept->file != file) {
        const WriteEntry real = minizipWrite();
        return real ? real(file, buf, len) : ZIP_INTERNALERROR;
    }
    t_kept->bytes.append(static_cast<const char*>(buf), qsizetype(len));
    t_kept->crc = crc32(t_kept->crc, static_cast<const Bytef*>(buf), len);
    return ZIP_OK;
}

extern "C" int zipCloseFileInZip(zipFile file)
{
    if (!t_kept || t_kept->file != file) {
        const CloseEntry real = minizipClose();
        return real ? real(file) : ZIP_INTERNALERROR;
    }
    const std::unique_ptr<KeptEntry> kept = std::move(t_kept);
    int result = ZIP_OK;
    if (const std::optional<std::vector<QByteArray>> blocks = deflateKept(kept->bytes)) {
        for (const QByteArray& block : *blocks) {
            result = minizipWrite()(file, block.constData(), unsigned(block.size()));
            if (result != ZIP_OK)
                break;
        }
    } else {
        result = ZIP_INTERNALERROR;
    }
    // The entry is closed even after a failure, so the zip is left in a state minizip knows.
    const int closed = zipCloseFileInZipRaw64(file, ZPOS64_T(kept->bytes.size()), kept->crc);
    return result != ZIP_OK ? result : closed;
}
