#pragma once

#include <QByteArray>

#include <zip.h>

#include <optional>

// A zip held in memory, as a file for minizip: the bill reader unzips a workbook from
// its bytes where they lie, and the export zips its workbook into memory. Give
// functions() to zipOpen2_64 or unzOpen2_64 (with any file name); the object must
// outlive the zip handle.
class ZipMemoryFile
{
public:
    // A file to read: the bytes are read where they lie and must outlive this object.
    explicit ZipMemoryFile(const QByteArray& bytes);
    // A file to write, with room for that many bytes at first.
    explicit ZipMemoryFile(qsizetype room);

    ZipMemoryFile(const ZipMemoryFile&) = delete;
    ZipMemoryFile& operator=(const ZipMemoryFile&) = delete;

    zlib_filefunc64_def* functions() { return &m_functions; }
    // What was written, once the zip is closed; whether every write was taken.
    QByteArray takeWritten();
    bool failed() const { return m_failed; }

private:
    static voidpf ZCALLBACK open(voidpf opaque, const void* name, int mode);
    static uLong ZCALLBACK read(voidpf opaque, voidpf stream, void* buf, uLong size);
    static uLong ZCALLBACK write(voidpf opaque, voidpf stream, const void* buf, uLong size);
    static ZPOS64_T ZCALLBACK tell(voidpf opaque, voidpf stream);
    static long ZCALLBACK seek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
    static int ZCALLBACK close(voidpf opaque, voidpf stream);
    static int ZCALLBACK error(voidpf opaque, voidpf stream);

    const QByteArray* m_reading = nullptr; // the bytes read, or nothing when writing
    QByteArray m_written;                  // room for what is written: its first m_length bytes
    ZPOS64_T m_length = 0;
    ZPOS64_T m_pos = 0;
    bool m_failed = false;
    zlib_filefunc64_def m_functions{};
};

// A part deflated at the fastest level as a raw stream, ready to be stored in a zip with
// minizip's raw-entry calls, with its size and CRC before deflating.
struct DeflatedPart
{
    QByteArray deflated;
    quint64 size = 0;
    quint32 crc = 0;
};
// Deflates a part with libdeflate, which does in one call about three times as fast what
// zlib's stream does at its fastest level; nothing when memory for the compressor or its
// output cannot be had. Safe on any thread.
std::optional<DeflatedPart> deflatePart(const QByteArray& bytes);

// A zip entry's information, dated now in local time.
zip_fileinfo zipInfoNow();
