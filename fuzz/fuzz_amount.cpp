// Any bytes as an amount line: the byte reader and the text reader agree, and an amount
// written back reads as the same number.
#include "base/numeric_value.h"
#include "ledger/ledger_files.h"

#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray line(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::int32_t fromBytes = amountFromLineBytes(line);
    if (!line.contains('\0') && fromBytes != amountFromLine(QString::fromLatin1(line))) {
        bool ascii = true;
        for (char c : line)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii)
            std::abort();
    }
    if (amountFromLineBytes(QByteArray::number(fromBytes)) != fromBytes)
        std::abort();
    (void)numericValue(QString::fromLatin1(line));
    (void)strictWholeAmount(QString::fromLatin1(line));
    return 0;
}
