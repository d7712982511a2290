/*
 * Serves minizip a zip held in a byte array, either read where it lies or written into room that
 * grows, through a callback table whose opaque pointer is the object itself. open checks that the
 * mode matches the object's kind and rewinds. read, write, seek and tell share one position and
 * one length, and error reports a failed growth. Once the zip is closed, takeWritten trims the
 * room to that length. deflatePart and zipInfoNow prepare a raw deflated entry and its date.
 */
#include "base/zip_memory.h"

#include <QDateTime>

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

ZipMemoryFile::ZipMemoryFile(const QByteArray& bytes) : m_reading(&bytes), m_length(ZPOS64_T(bytes.size()))
{
    // The object is minizip's opaque value, and because open returns it, it is also the stream
    // handle that every other callback casts back.
    m_functions = {open, read, write, tell, seek, close, error, this};
}

ZipMemoryFile::ZipMemoryFile(qsizetype room)
{
    m_written.resize(room);
    m_functions = {open, read, write, tell, seek, close, error, this};
}

QByteArray ZipMemoryFile::takeWritten()
{
    // The room grows ahead of the data, doubling in write, so only the first m_length bytes are
    // the zip.
    m_written.resize(qsizetype(m_length));
    return std::move(m_written);
}

voidpf ZCALLBACK ZipMemoryFile::open(voidpf opaque, const void*, int mode)
{
    auto* file = static_cast<ZipMemoryFile*>(opaque);
    // A reader opened for writing, or a writer opened for reading, fails the open with nullptr.
    const bool reading = (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ;
    if (reading != (file->m_reading != nullptr))
        return nullptr;
    file->m_pos = 0;
    return file;
}

uLong ZCALLBACK ZipMemoryFile::read(voidpf, voidpf stream, void* buf, uLong size)
{
    auto* file = static_cast<ZipMemoryFile*>(stream);
    if (!file->m_reading)
        return 0;
    // Reads stop at the length: with length 10 and position 8, a request for 4 bytes copies 2, and
    // at or past the end nothing is copied.
    const ZPOS64_T n = file->m_pos < file->m_length ? std::min<ZPOS64_T>(size, file->m_length - file->m_pos) : 0;
    std::copy_n(file->m_reading->constData() + file->m_pos, n, static_cast<char*>(buf));
    file->m_pos += n;
    return uLong(n);
}

uLong ZCALLBACK ZipMemoryFile::write(voidpf, voidpf stream, const void* buf, uLong size)
{
    auto* file = static_cast<ZipMemoryFile*>(stream);
    if (file->m_reading)
        return 0;
    const ZPOS64_T end = file->m_pos + size;
    if (end > ZPOS64_T(file->m_written.size())) {
        // Growth is capped below half of qsizetype's range so that the doubling cannot overflow;
        // past the cap the write takes 0 bytes and error() reports 1.
        if (end > ZPOS64_T(std::numeric_limits<qsizetype>::max() / 2)) {
            file->m_failed = true;
            return 0;
        }
        // Grows to the larger of the write's end and double the room, so a run of small writes
        // reallocates only rarely.
        file->m_written.resize(std::max(qsizetype(end), 2 * file->m_written.size()));
    }
    std::memcpy(file->m_written.data() + file->m_pos, buf, size);
    file->m_pos = end;
    file->m_length = std::max(file->m_length, end);
    return size;
}

ZPOS64_T ZCALLBACK ZipMemoryFile::tell(voidpf, voidpf stream)
{
    return static_cast<ZipMemoryFile*>(stream)->m_pos;
}

long ZCALLBACK ZipMemoryFile::seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* file = static_cast<ZipMemoryFile*>(stream);
    ZPOS64_T base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = file->m_pos;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = file->m_length;
        break;
    default:
        return -1;
    }
    // Written as a subtraction so the check itself cannot overflow; a target past the length is
    // refused, e.g. length 100, SEEK_CUR at 90 with offset 20 fails.
    if (offset > file->m_length - base)
        return -1;
    file->m_pos = base + offset;
    return 0;
}

int ZCALLBACK ZipMemoryFile::close(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK ZipMemoryFile::error(voidpf, voidpf stream)
{
    return static_cast<ZipMemoryFile*>(stream)->m_failed ? 1 : 0;
}

std::optional<DeflatedPart> deflatePart(const QByteArray& bytes)
{
    struct FreeCompressor
    {
        void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
    };
    // Level 1 is libdeflate's fastest; the unique_ptr frees the compressor on every return.
    const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(libdeflate_alloc_compressor(1));
    if (!compressor)
        return std::nullopt;
    DeflatedPart part;
    part.size = quint64(bytes.size());
    // The CRC and size are of the bytes before deflating, which is what a raw entry records.
    part.crc = libdeflate_crc32(0, bytes.constData(), size_t(bytes.size()));
    part.deflated.resize(qsizetype(libdeflate_deflate_compress_bound(compressor.get(), size_t(bytes.size()))));
    const size_t written = libdeflate_deflate_compress(compressor.get(), bytes.constData(), size_t(bytes.size()),
                                                       part.deflated.data(), size_t(part.deflated.size()));
    // The bound is never too small, so nothing written means the part could not be deflated.
    if (written == 0 && !bytes.isEmpty())
        return std::nullopt;
    // The buffer was sized to the worst-case bound and shrinks here to what was written.
    part.deflated.resize(qsizetype(written));
    return part;
}

zip_fileinfo zipInfoNow()
{
    zip_fileinfo info{};
    const QDateTime now = QDateTime::currentDateTime();
    info.tmz_date.tm_year = uInt(now.date().year());
    info.tmz_date.tm_mon = uInt(now.date().month() - 1);
    info.tmz_date.tm_mday = uInt(now.date().day());
    info.tmz_date.tm_hour = uInt(now.time().hour());
    info.tmz_date.tm_min = uInt(now.time().minute());
    info.tmz_date.tm_sec = uInt(now.time().second());
    return info;
}
