#include "reports/fast_deflate.h"

#include <dlfcn.h>
#include <minizip/zip.h>

// How it works: libxlsxwriter opens each zip entry with one call into the shared
// minizip library, zipOpenNewFileInZip4_64(), asking for Z_DEFLATED at
// Z_DEFAULT_COMPRESSION. The program defines a function of that name itself; the
// dynamic linker binds libxlsxwriter's call to the program's definition before the
// library's, and this definition hands every call on to minizip's own (found with
// dlsym(RTLD_NEXT)), unchanged except for the level inside a FastDeflate scope.

namespace {

thread_local bool t_fastDeflate = false;

using OpenEntry = int (*)(zipFile, const char*, const zip_fileinfo*, const void*, uInt, const void*, uInt, const char*,
                          int, int, int, int, int, int, const char*, uLong, uLong, uLong, int);

// minizip's own function: the next definition after the program's.
OpenEntry minizipOpenEntry()
{
    static const OpenEntry real = reinterpret_cast<OpenEntry>(dlsym(RTLD_NEXT, "zipOpenNewFileInZip4_64"));
    return real;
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
    if (t_fastDeflate && method == Z_DEFLATED && level == Z_DEFAULT_COMPRESSION && raw == 0)
        level = Z_BEST_SPEED;
    return real(file, filename, zipfi, extrafield_local, size_extrafield_local, extrafield_global,
                size_extrafield_global, comment, method, level, raw, windowBits, memLevel, strategy, password,
                crcForCrypting, versionMadeBy, flagBase, zip64);
}
