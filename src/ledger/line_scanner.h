#pragma once

#include <QByteArrayView>

#include <bit>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// How the ledger's files are cut into lines. A file that holds a single CR LF is split at
// CR LF alone, and an LF without a CR before it is part of its field; a file without any
// CR LF (written with LF line ends) is split at every LF. CRs right before a line end
// belong to the line end, not to the line, so CR LF, LF and CR CR LF files all read alike.
// The bytes after the last line end are one more line, empty or not.

// Whether the file's lines end at CR LF alone.
inline bool endsLinesWithCrLf(QByteArrayView bytes)
{
    return bytes.indexOf(QByteArrayView("\r\n")) >= 0;
}

// Calls line(start, end) for every line of the bytes, in order; end excludes the line end.
// The LFs are found sixteen bytes at a time.
template <typename LineFn> void forEachLine(QByteArrayView bytes, LineFn&& line)
{
    const char* data = bytes.data();
    const qsizetype n = bytes.size();
    const bool crLf = endsLinesWithCrLf(bytes);
    qsizetype start = 0;
    const auto lineTo = [&](qsizetype lf) {
        // In a CR LF file an LF without a CR before it stays inside its field.
        if (crLf && lf < n && (lf == 0 || data[lf - 1] != '\r'))
            return;
        qsizetype end = lf;
        while (end > start && data[end - 1] == '\r')
            --end;
        line(start, end);
        start = lf + 1;
    };
    qsizetype pos = 0;
#ifdef __SSE2__
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    for (; pos + 16 <= n; pos += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        auto mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeeds)));
        while (mask != 0) {
            lineTo(pos + std::countr_zero(mask));
            mask &= mask - 1;
        }
    }
#endif
    for (; pos < n; ++pos) {
        if (data[pos] == '\n')
            lineTo(pos);
    }
    lineTo(n);
}

// The number of LF bytes, at least the number of lines less one: room for a table.
qsizetype countLineEnds(QByteArrayView bytes);

// Which of a file's lines carry entries, told one line after the other. The two closing
// empty lines of a well-formed text (groupSize lines an entry, then two more) are not
// entries; in any other text every trailing empty line is dropped, so a hand-edited file
// loses nothing typed. Zero bytes are zero lines, not one empty line.
class EntryLines
{
public:
    void add(bool empty)
    {
        ++m_lines;
        m_secondLastEmpty = m_lastEmpty;
        m_lastEmpty = empty;
        if (!empty)
            m_withText = m_lines;
    }
    qsizetype lines() const { return m_lines; }
    // The number of leading lines that carry entries.
    qsizetype count(int groupSize) const
    {
        if (m_lines >= 2 && m_lastEmpty && m_secondLastEmpty && (m_lines - 2) % groupSize == 0)
            return m_lines - 2;
        return m_withText;
    }

private:
    qsizetype m_lines = 0;
    qsizetype m_withText = 0; // lines up to and including the last one that holds text
    bool m_lastEmpty = false;
    bool m_secondLastEmpty = false;
};
