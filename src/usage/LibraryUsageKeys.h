#pragma once

// Every library file by the usage key a folder file would have to carry to
// be it: an original by its path, a link by its target. Made once for a
// whole rebuild, so that each folder asks only for its own files' keys
// instead of keying every library file again. Holds pointers into the
// records it was made from: they outlive it, unchanged.

#include "analysis/MatchRules.h"
#include "model/FolderAnalysisResult.h"

#include <QHash>
#include <QString>

#include <vector>

namespace rc {

class LibraryUsageKeys
{
public:
    explicit LibraryUsageKeys(const LibraryRecords &libraries);

    // One library file under one key. The uses are numbered in the order a
    // folder's result lists them: library by library (the records' own
    // order), a library's originals before its links, each in its list's
    // order.
    struct Use {
        const FCPMediaFile *file = nullptr;
        qsizetype library = 0; // into libraryPaths()
        MatchType type = MatchType::original;
        qsizetype next = -1; // the next use of the same key, or -1
    };

    // The first use with `key`, or -1; follow Use::next for the others.
    qsizetype firstUse(const QString &key) const
    {
        const auto found = m_chains.constFind(key);
        return found == m_chains.cend() ? -1 : found->first;
    }
    const Use &use(qsizetype index) const { return m_uses[size_t(index)]; }
    const QList<QString> &libraryPaths() const { return m_libraryPaths; }
    bool isEmpty() const { return m_uses.empty(); }

private:
    void add(const QString &key, const FCPMediaFile &file, qsizetype library, MatchType type);

    QList<QString> m_libraryPaths;
    std::vector<Use> m_uses;
    struct Chain {
        qsizetype first = -1;
        qsizetype last = -1;
    };
    QHash<QString, Chain> m_chains;
};

} // namespace rc
