#pragma once

#include <QByteArray>

#include <ioapi.h>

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
