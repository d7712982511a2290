/*
 * Loads the spreadsheet library with dlopen on first use, and defines forwarders under the
 * library's own names and signatures that the rest of the program calls as if it were linked. The
 * single load happens inside library(), whose result every forwarder and xlsxLibraryProblem share;
 * a failed load is kept with its message and is not retried. Each forwarder looks its function up
 * once, on its first call. When the library or the function is missing, the forwarder returns null
 * or an error code, or does nothing.
 */
#include "reports/xlsx_library.h"

#include <xlsxwriter.h>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace {

// The shared object Debian's libxlsxwriter package installs (its soname).
constexpr const char* kLibraryName = TALLUMO_XLSXWRITER_SONAME;

// A null handle means the load failed, and problem then holds the message for the person; a loaded
// handle leaves problem empty.
struct Library
{
    void* handle = nullptr;
    QString problem;
};

const Library& library()
{
    // A function-local static runs this lambda exactly once, even if several threads make the
    // first call, so dlopen is tried a single time per run.
    static const Library loaded = [] {
        Library l;
        // Global, so that the program's zip entry hook (fast_deflate.cpp) finds minizip,
        // which the library brings along, as the next definition of the function it wraps.
        l.handle = dlopen(kLibraryName, RTLD_NOW | RTLD_GLOBAL);
        // dlerror is read right after the failed dlopen, while its message still describes that
        // failure.
        if (!l.handle)
            l.problem =
                u"无法载入表格库 %1：%2"_s.arg(QString::fromUtf8(kLibraryName), QString::fromLocal8Bit(dlerror()));
        return l;
    }();
    return loaded;
}

// The library's function of that name, or null when the library or the function is missing.
template <typename Function> Function resolve(const char* name)
{
    void* handle = library().handle;
    // dlsym through the handle searches the loaded library, not these forwarders of the same name,
    // and gives null for a missing symbol.
    return handle ? reinterpret_cast<Function>(dlsym(handle, name)) : nullptr;
}

} // namespace

// Calling this triggers the load if no forwarder has done so yet, so it can be asked before any
// export starts.
std::optional<QString> xlsxLibraryProblem()
{
    if (library().handle)
        return std::nullopt;
    return library().problem;
}

// The forwarders. A function the library lacks does nothing and reports an error; the
// workbook is never made then, so the export stops at its first step.

lxw_workbook* workbook_new_opt(const char* filename, lxw_workbook_options* options)
{
    // decltype of this very function gives the pointer type of the header's declaration; the
    // lookup runs once, on the first call.
    static const auto real = resolve<decltype(&workbook_new_opt)>("workbook_new_opt");
    return real ? real(filename, options) : nullptr;
}

lxw_worksheet* workbook_add_worksheet(lxw_workbook* workbook, const char* sheetname)
{
    static const auto real = resolve<decltype(&workbook_add_worksheet)>("workbook_add_worksheet");
    return real ? real(workbook, sheetname) : nullptr;
}

lxw_format* workbook_add_format(lxw_workbook* workbook)
{
    static const auto real = resolve<decltype(&workbook_add_format)>("workbook_add_format");
    return real ? real(workbook) : nullptr;
}

lxw_error workbook_close(lxw_workbook* workbook)
{
    static const auto real = resolve<decltype(&workbook_close)>("workbook_close");
    // Without the function, an error code comes back and nothing is closed or written.
    return real ? real(workbook) : LXW_ERROR_NULL_PARAMETER_IGNORED;
}

void format_set_bold(lxw_format* format)
{
    static const auto real = resolve<decltype(&format_set_bold)>("format_set_bold");
    if (real)
        real(format);
}

void format_set_num_format(lxw_format* format, const char* num_format)
{
    static const auto real = resolve<decltype(&format_set_num_format)>("format_set_num_format");
    if (real)
        real(format, num_format);
}

char* lxw_strerror(lxw_error error_num)
{
    static const auto real = resolve<decltype(&lxw_strerror)>("lxw_strerror");
    // The return type is a non-const char pointer, which a string literal cannot bind to, so the
    // fallback text lives in a static array.
    static char unknown[] = "unknown error";
    return real ? real(error_num) : unknown;
}

lxw_error worksheet_write_number(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col, double number,
                                 lxw_format* format)
{
    static const auto real = resolve<decltype(&worksheet_write_number)>("worksheet_write_number");
    return real ? real(worksheet, row, col, number, format) : LXW_ERROR_NULL_PARAMETER_IGNORED;
}

lxw_error worksheet_write_string(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col, const char* string,
                                 lxw_format* format)
{
    static const auto real = resolve<decltype(&worksheet_write_string)>("worksheet_write_string");
    return real ? real(worksheet, row, col, string, format) : LXW_ERROR_NULL_PARAMETER_IGNORED;
}

lxw_error worksheet_write_datetime(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col, lxw_datetime* datetime,
                                   lxw_format* format)
{
    static const auto real = resolve<decltype(&worksheet_write_datetime)>("worksheet_write_datetime");
    return real ? real(worksheet, row, col, datetime, format) : LXW_ERROR_NULL_PARAMETER_IGNORED;
}

lxw_error worksheet_write_formula_num(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col, const char* formula,
                                      lxw_format* format, double result)
{
    static const auto real = resolve<decltype(&worksheet_write_formula_num)>("worksheet_write_formula_num");
    return real ? real(worksheet, row, col, formula, format, result) : LXW_ERROR_NULL_PARAMETER_IGNORED;
}

lxw_error worksheet_set_column(lxw_worksheet* worksheet, lxw_col_t first_col, lxw_col_t last_col, double width,
                               lxw_format* format)
{
    static const auto real = resolve<decltype(&worksheet_set_column)>("worksheet_set_column");
    return real ? real(worksheet, first_col, last_col, width, format) : LXW_ERROR_NULL_PARAMETER_IGNORED;
}

void worksheet_freeze_panes(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col)
{
    static const auto real = resolve<decltype(&worksheet_freeze_panes)>("worksheet_freeze_panes");
    if (real)
        real(worksheet, row, col);
}
