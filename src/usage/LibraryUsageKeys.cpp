#include "usage/LibraryUsageKeys.h"

#include "core/UsageKeys.h"

namespace rc {

LibraryUsageKeys::LibraryUsageKeys(const LibraryRecords &libraries)
{
    qsizetype files = 0;
    for (auto it = libraries.cbegin(); it != libraries.cend(); ++it)
        files += (it->originalFiles ? it->originalFiles->size() : 0)
                 + (it->symbolicLinkFiles ? it->symbolicLinkFiles->size() : 0);
    m_uses.reserve(size_t(files));
    m_chains.reserve(files);
    m_libraryPaths.reserve(libraries.size());
    for (auto it = libraries.cbegin(); it != libraries.cend(); ++it) {
        const qsizetype library = m_libraryPaths.size();
        m_libraryPaths.append(it.key());
        if (it->originalFiles)
            for (const FCPMediaFile &file : *it->originalFiles)
                add(usagePathKey(file.url), file, library, MatchType::original);
        if (it->symbolicLinkFiles)
            for (const FCPMediaFile &file : *it->symbolicLinkFiles)
                if (const std::optional<QString> target = usageLinkTargetKey(file.symlinkTarget, file.url))
                    add(*target, file, library, MatchType::symlink);
    }
}

void LibraryUsageKeys::add(const QString &key, const FCPMediaFile &file, qsizetype library, MatchType type)
{
    const qsizetype index = qsizetype(m_uses.size());
    m_uses.push_back(Use{&file, library, type, -1});
    Chain &chain = m_chains[key];
    if (chain.first < 0)
        chain.first = index;
    else
        m_uses[size_t(chain.last)].next = index;
    chain.last = index;
}

} // namespace rc
