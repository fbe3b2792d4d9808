#include "pages/mediafolders/Page2UsageMarks.h"

#include "core/PublishedField.h"
#include "repositories/FileUsageService.h"

#include <utility>

namespace rc {

Page2UsageMarks::Page2UsageMarks(FileUsageService &usage, QObject *parent)
    : QObject(parent)
    , m_usage(usage)
{
}

Page2UsageMarks::Applied Page2UsageMarks::apply()
{
    const qint64 version = m_usage.cacheVersion();
    const bool coloursStale = std::exchange(m_folderColoursStale, false);
    if (version == m_cacheVersion) {
        if (!coloursStale)
            return Applied::unchanged;
        // A subfolder row keeps its first answer until told otherwise: it is
        // asked again.
        m_usedFolderCache.clear();
        m_reusableFolderSetCache = m_usage.reusableFolderPaths();
        return Applied::recoloured;
    }
    publish(this, m_cacheVersion, version, &Page2UsageMarks::cacheVersionChanged);
    publish(this, m_folderColors, m_usage.folderColors(), &Page2UsageMarks::folderColorsChanged);
    publish(this, m_fileColors, m_usage.fileColors(), &Page2UsageMarks::fileColorsChanged);
    return Applied::newVersion;
}

void Page2UsageMarks::setCacheVersion(qint64 version)
{
    publish(this, m_cacheVersion, version, &Page2UsageMarks::cacheVersionChanged);
}

void Page2UsageMarks::setFolderColors(const QHash<QString, bool> &colors)
{
    QHash<QString, UsageColor> mapped;
    mapped.reserve(colors.size());
    for (auto it = colors.cbegin(); it != colors.cend(); ++it)
        mapped.insert(it.key(), usageColor(it.value()));
    publish(this, m_folderColors, std::move(mapped), &Page2UsageMarks::folderColorsChanged);
    m_folderColoursStale = true;
}

void Page2UsageMarks::refreshIfNeeded()
{
    if (m_usageCacheVersion == m_cacheVersion)
        return;
    m_usedFolderCache.clear();
    m_fileMarksCache.clear();
    m_reusableFolderSetCache = m_usage.reusableFolderPaths();
    m_usageCacheVersion = m_cacheVersion;
}

qint64 Page2UsageMarks::markedVersion() const
{
    return m_usage.filterUsedURLs({}) ? m_usageCacheVersion : -1;
}

bool Page2UsageMarks::isSubfolderUsed(const QString &url)
{
    const auto cached = m_usedFolderCache.constFind(url);
    if (cached != m_usedFolderCache.cend())
        return *cached;
    const bool used = m_usage.isFolderUsed(url) || m_reusableFolderSetCache.contains(url);
    m_usedFolderCache.insert(url, used);
    return used;
}

QList<quint8> Page2UsageMarks::fileMarks(const QString &containingURL, const QList<MediaFile> &files)
{
    FolderFileMarks &cached = m_fileMarksCache[containingURL];
    if (cached.usageVersion != m_usageCacheVersion || !cached.files.isSharedWith(files)) {
        cached.usageVersion = m_usageCacheVersion;
        cached.files = files;
        cached.marks.resize(files.size());
        QStringList urls;
        urls.reserve(files.size());
        for (const MediaFile &file : files)
            urls.append(file.url);
        const std::optional<QHash<QString, bool>> answer = m_usage.filterUsedURLs(urls);
        // Until the usage keys are built nothing is known: no mark, and the
        // folder is asked again next time.
        if (!answer)
            cached.usageVersion = -1;
        const QSet<QString> &reusable = m_usage.reusableFilePaths();
        for (qsizetype i = 0; i < files.size(); ++i) {
            const QString &url = urls.at(i);
            const bool used = answer && answer->value(url, false);
            cached.marks[i] = quint8((used ? 1 : 0) | (reusable.contains(url) ? 2 : 0));
        }
    }
    return cached.marks;
}

} // namespace rc
