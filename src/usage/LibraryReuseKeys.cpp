#include "usage/LibraryReuseKeys.h"

#include <algorithm>

namespace rc {

LibraryReuseKeys::LibraryReuseKeys(const LibraryRecords &libraries)
{
    qsizetype files = 0;
    for (const StoredLibraryData &record : libraries)
        files += (record.originalFiles ? record.originalFiles->size() : 0) +
                 (record.symbolicLinkFiles ? record.symbolicLinkFiles->size() : 0);
    m_bySize.reserve(size_t(files));
    for (const StoredLibraryData &record : libraries)
        for (const auto *list : {&record.originalFiles, &record.symbolicLinkFiles})
            if (*list)
                for (const FCPMediaFile &file : **list)
                    if (file.sizeBytes >= 1)
                        m_bySize.emplace_back(file.sizeBytes, &file);
    std::sort(m_bySize.begin(), m_bySize.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
}

bool LibraryReuseKeys::contains(const QString &fileName, qint64 sizeBytes) const
{
    if (sizeBytes < 1)
        return false;
    auto it = std::lower_bound(m_bySize.begin(), m_bySize.end(), sizeBytes,
                               [](const auto &entry, qint64 size) { return entry.first < size; });
    if (it == m_bySize.end() || it->first != sizeBytes)
        return false;
    const QString key = reuseKey(fileName, sizeBytes);
    for (; it != m_bySize.end() && it->first == sizeBytes; ++it)
        if (reuseKey(it->second->name, sizeBytes) == key)
            return true;
    return false;
}

} // namespace rc
