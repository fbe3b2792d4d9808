#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <utility>

namespace rc {

// Pairs of files proven to hold the same content, with the stamp each file
// had then, for the rest of the process: a pair whose files still carry
// their stamps need not be read again. Memory only; bound to the main
// thread (no lock). Holds at most kMaxPairs pairs and evicts nothing.
class SameFileEquivalenceStore
{
public:
    struct Stamp {
        qint64 sizeBytes = 0;
        qint64 modUnix = 0; // whole seconds since 1970 UTC, truncated

        bool operator==(const Stamp &) const = default;
    };

    static constexpr qsizetype kMaxPairs = 200000;

    SameFileEquivalenceStore() = default;
    SameFileEquivalenceStore(const SameFileEquivalenceStore &) = delete;
    SameFileEquivalenceStore &operator=(const SameFileEquivalenceStore &) = delete;

    static SameFileEquivalenceStore &shared();

    // The recorded stamps of a and of b, in that order, when the pair is known.
    std::optional<std::pair<Stamp, Stamp>> recordedStamps(const QString &a, const QString &b) const;
    // Records (or refreshes) one proven pair; a pair of one path is ignored,
    // and a new pair is dropped once the store is full.
    void recordPair(const QString &a, const Stamp &stampA, const QString &b, const Stamp &stampB);
    // The delete-all-caches action.
    void clear();

    qsizetype pairCount() const;

private:
    void assertThread() const;

    // The two paths of a pair with the stamp of each (a two-entry map).
    struct PairStamps {
        QString first, second;
        Stamp firstStamp, secondStamp;
        std::optional<Stamp> stampOf(const QString &path) const;
    };
    // Pair key (lesser path, NUL, greater path). Paths are kept in NFC so
    // canonically equivalent spellings find the same pair.
    QHash<QString, PairStamps> m_pairs;
};

} // namespace rc
