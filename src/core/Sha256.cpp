#include "core/Sha256.h"

#include <QtEndian>

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define RC_SHA256_X86 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace rc {
namespace {

constexpr std::array<std::uint32_t, 8> kInitial{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

#ifdef RC_SHA256_X86
alignas(16) constexpr std::uint32_t kRounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

bool processorHasSha()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    const bool sha = (b >> 29) & 1;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    const bool ssse3 = (c >> 9) & 1, sse41 = (c >> 19) & 1;
    return sha && ssse3 && sse41;
}

// The state as the instructions want it: ABEF and CDGH in two registers.
__attribute__((target("sha,ssse3,sse4.1"))) void compressBlocks(std::uint32_t *state, const uchar *data,
                                                                 qsizetype count)
{
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i *>(state));
    __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(state + 4));
    tmp = _mm_shuffle_epi32(tmp, 0xB1);          // CDAB
    state1 = _mm_shuffle_epi32(state1, 0x1B);    // EFGH
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8); // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);      // CDGH

    for (qsizetype block = 0; block < count; ++block, data += 64) {
        const __m128i savedAbef = state0, savedCdgh = state1;
        __m128i w[4];
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) {
            __m128i words;
            if (i < 4) {
                words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * i)), byteSwap);
            } else {
                // W[t] = s1(W[t-2]) + W[t-7] + s0(W[t-15]) + W[t-16], four at a time.
                __m128i next = _mm_sha256msg1_epu32(w[i & 3], w[(i - 3) & 3]);
                next = _mm_add_epi32(next, _mm_alignr_epi8(w[(i - 1) & 3], w[(i - 2) & 3], 4));
                words = _mm_sha256msg2_epu32(next, w[(i - 1) & 3]);
            }
            w[i & 3] = words;
            __m128i message = _mm_add_epi32(words, _mm_load_si128(reinterpret_cast<const __m128i *>(kRounds + 4 * i)));
            state1 = _mm_sha256rnds2_epu32(state1, state0, message);
            message = _mm_shuffle_epi32(message, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, message);
        }
        state0 = _mm_add_epi32(state0, savedAbef);
        state1 = _mm_add_epi32(state1, savedCdgh);
    }

    tmp = _mm_shuffle_epi32(state0, 0x1B);       // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);    // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0); // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);    // ABEF
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(state + 4), state1);
}
#else
bool processorHasSha()
{
    return false;
}
void compressBlocks(std::uint32_t *, const uchar *, qsizetype) {}
#endif

} // namespace

Sha256::Sha256() : Sha256(hasProcessorSupport()) {}

Sha256::Sha256(bool fast) : m_fast(fast), m_state(kInitial) {}

Sha256 Sha256::portable()
{
    return Sha256(false);
}

bool Sha256::hasProcessorSupport()
{
    static const bool supported = processorHasSha();
    return supported;
}

void Sha256::compress(const uchar *blocks, qsizetype count)
{
    compressBlocks(m_state.data(), blocks, count);
}

void Sha256::addData(QByteArrayView bytes)
{
    if (!m_fast) {
        m_portable.addData(bytes);
        return;
    }
    if (bytes.isEmpty())
        return; // and memcpy is never given the null of an empty view
    m_length += quint64(bytes.size());
    const uchar *data = reinterpret_cast<const uchar *>(bytes.data());
    qsizetype size = bytes.size();
    if (m_pendingSize > 0) {
        const qsizetype taken = std::min<qsizetype>(64 - m_pendingSize, size);
        std::memcpy(m_pending.data() + m_pendingSize, data, size_t(taken));
        m_pendingSize += taken;
        data += taken;
        size -= taken;
        if (m_pendingSize < 64)
            return;
        compress(m_pending.data(), 1);
        m_pendingSize = 0;
    }
    const qsizetype whole = size / 64;
    if (whole > 0)
        compress(data, whole);
    data += whole * 64;
    size -= whole * 64;
    std::memcpy(m_pending.data(), data, size_t(size));
    m_pendingSize = size;
}

QByteArray Sha256::result()
{
    if (!m_fast)
        return m_portable.result();
    // The padding: a one bit, zeros, and the length in bits, big-endian.
    std::array<uchar, 128> tail{};
    std::memcpy(tail.data(), m_pending.data(), size_t(m_pendingSize));
    tail[size_t(m_pendingSize)] = 0x80;
    const qsizetype blocks = m_pendingSize < 56 ? 1 : 2;
    qToBigEndian<quint64>(m_length * 8, tail.data() + blocks * 64 - 8);
    compress(tail.data(), blocks);
    m_pendingSize = 0;
    QByteArray digest(32, Qt::Uninitialized);
    for (int i = 0; i < 8; ++i)
        qToBigEndian<std::uint32_t>(m_state[size_t(i)], digest.data() + 4 * i);
    return digest;
}

} // namespace rc
