#pragma once

#include <QString>

#include <optional>

namespace rc {

// A sampled fingerprint of a file's content: SHA-256 over a version tag, the
// size, the first 256 KiB and the last 256 KiB. Equal digests are taken as
// proof of equal content before a link is re-pointed at another copy.
struct ContentFingerprint {
    QString digest;           // 64 lower-case hex digits
    qint64 size = 0;          // bytes, found by seeking to the end
    qint64 modificationTime = 0; // whole seconds since 1970 UTC; 0 when unknown
};

namespace ContentFingerprintCalculator {

constexpr qint64 kSampleBytes = 262144;

// Blocks while it reads (at most two samples, whatever the size); run it off
// the main thread. Nothing for a file that cannot be opened for reading, a
// folder, or an empty file; a sample that cannot be read is left out.
std::optional<ContentFingerprint> fingerprint(const QString &path);

} // namespace ContentFingerprintCalculator

} // namespace rc
