#pragma once

// Byte scans inside JSON strings, sixteen bytes at a time where SSE2 is there:
// most of a store file's bytes are paths inside strings.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rc::json {

// The first byte in [p, end) that is a quote or a backslash, or, with
// `StopAtNonAscii`, a byte that is not ASCII. `end` when there is none.
template<bool StopAtNonAscii>
inline const char *stringStop(const char *p, const char *end)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
        if constexpr (StopAtNonAscii)
            mask |= _mm_movemask_epi8(v);
        if (mask)
            return p + __builtin_ctz(unsigned(mask));
        p += 16;
    }
#endif
    for (; p != end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || (StopAtNonAscii && c >= 0x80))
            return p;
    }
    return end;
}

// Where the plain part of a string ends: the text up to there is ASCII
// without escapes.
inline const char *plainStringEnd(const char *p, const char *end)
{
    return stringStop<true>(p, end);
}

} // namespace rc::json
