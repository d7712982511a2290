#include "ledger/line_scanner.h"

#include <cstring>

// A byte of x below is zero exactly where the word held an LF, and such a byte leaves its
// top bit set in the mask.
qsizetype countLineEnds(QByteArrayView bytes)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFULL;
    const char* p = bytes.data();
    qsizetype n = bytes.size();
    qsizetype count = 0;
#ifdef __SSE2__
    // Sixteen byte-wide counters, each taking at most 255 blocks, then summed.
    const __m128i lineFeeds = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (n >= 16) {
        __m128i counters = zero;
        for (int blocks = 0; blocks < 255 && n >= 16; ++blocks, p += 16, n -= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(block, lineFeeds));
        }
        const __m128i sums = _mm_sad_epu8(counters, zero);
        count += qsizetype(_mm_cvtsi128_si64(sums)) + qsizetype(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    while (n >= 8) {
        // Up to 255 words into eight byte-wide counters, then their sum.
        std::uint64_t counters = 0;
        for (int words = 0; words < 255 && n >= 8; ++words, p += 8, n -= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            const std::uint64_t x = word ^ (kOnes * '\n');
            counters += (~(((x & kLow7) + kLow7) | x) >> 7) & kOnes;
        }
        const std::uint64_t pairs = (counters & kEvenBytes) + ((counters >> 8) & kEvenBytes);
        count += qsizetype((pairs * 0x0001000100010001ULL) >> 48);
    }
    for (; n > 0; ++p, --n)
        count += *p == '\n';
    return count;
}
