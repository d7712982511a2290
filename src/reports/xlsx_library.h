#pragma once

#include <QString>

#include <optional>

// The spreadsheet writer (libxlsxwriter) is loaded when the first workbook is made, not
// at start: the program and its peak memory do not carry it, nor the crypto library it
// pulls in, until a person exports. The writer's functions that the export calls are
// defined in xlsx_library.cpp and forward to the loaded library.
//
// Why the writer could not be loaded, for the person; nothing when it is loaded.
std::optional<QString> xlsxLibraryProblem();
