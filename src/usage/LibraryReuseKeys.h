#pragma once

// The library files a folder file could stand in for: the same reuse key
// (lower-cased name, NUL, size) as a library file of at least 1 byte. Held
// by size, so that a folder file of a size no library file has (most of
// them) is turned away without making its key, and the library's 100,000
// keys are made only for the few sizes a folder file shares. Holds pointers
// into the records it was made from: they outlive it, unchanged.

#include "analysis/MatchRules.h"

#include <QString>

#include <utility>
#include <vector>

namespace rc {

class LibraryReuseKeys
{
public:
    LibraryReuseKeys() = default;
    explicit LibraryReuseKeys(const LibraryRecords &libraries);

    // Whether reuseKey(fileName, sizeBytes) is the key of a library file.
    // Exactly that: a key ends in its size's digits after its last NUL, so
    // equal keys have equal sizes.
    bool contains(const QString &fileName, qint64 sizeBytes) const;
    bool isEmpty() const { return m_bySize.empty(); }

private:
    std::vector<std::pair<qint64, const FCPMediaFile *>> m_bySize; // sorted by size
};

} // namespace rc
