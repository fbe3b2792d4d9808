#pragma once

#include "core/CancellationToken.h"
#include "model/ContentFingerprint.h"
#include "model/SameFileEquivalenceStore.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

#include <optional>

namespace rc {

using FileStamp = SameFileEquivalenceStore::Stamp;

// The size and modification second of the file at `path` (links followed);
// nothing when either cannot be read.
std::optional<FileStamp> fileStamp(const QString &path);

// The duration the library's event database records for a file inside the
// library; nothing outside a library or for a library that records nothing.
std::optional<double> expectedDurationFromEventDatabase(const QString &filePath);

// SHA-256 over the whole content of the file at `path`; nothing when it
// cannot be read to its end, or when `token` is cancelled while reading.
std::optional<QByteArray> fullContentSha256(const QString &path, const CancellationToken &token);

// Sampled fingerprints of files by path, each with the stamp the file had
// when it was read: a file whose stamp is unchanged is not read again by the
// verification of the rows. (Externalizing never trusts it: it reads both
// files in full each time.) Any thread; memory only, for the process's life.
class StampedDigestCache
{
public:
    static constexpr qsizetype kMaxEntries = 100000;

    static StampedDigestCache &shared();

    // The sampled fingerprint of the file, from the cache while its stamp holds.
    std::optional<ContentFingerprint> fingerprint(const QString &path);

    // How many files were actually read (tests).
    int fingerprintReads() const;
    void clear();

private:
    struct Entry {
        FileStamp stamp;
        ContentFingerprint value;
    };

    mutable QMutex m_mutex;
    QHash<QString, Entry> m_fingerprints;
    int m_fingerprintReads = 0;
};

} // namespace rc
