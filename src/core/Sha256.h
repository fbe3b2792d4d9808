#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>

#include <array>
#include <cstdint>

namespace rc {

// SHA-256 as QCryptographicHash gives it, with the processor's SHA
// instructions where it has them: Qt's own code hashes about 200 MB/s, and
// the library snapshot digest feeds it 8 MB for a library of 100,000 files
// at every start. Elsewhere (or on another processor) it is Qt's.
class Sha256
{
public:
    Sha256();

    void addData(QByteArrayView bytes);
    // The 32 bytes of the digest; the hash is used up.
    QByteArray result();

    // Whether this processor takes the fast path (tests check both).
    static bool hasProcessorSupport();
    // For the tests: Qt's code even where the fast path would run.
    static Sha256 portable();

private:
    explicit Sha256(bool fast);
    void compress(const uchar *blocks, qsizetype count);

    bool m_fast = false;
    QCryptographicHash m_portable{QCryptographicHash::Sha256};
    std::array<std::uint32_t, 8> m_state{};
    std::array<uchar, 64> m_pending{};
    qsizetype m_pendingSize = 0;
    quint64 m_length = 0;
};

} // namespace rc
