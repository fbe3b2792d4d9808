#include "pages/libraries/Page1ShownLibrary.h"

#include "appservices/AppPreferences.h"
#include "core/ParallelMap.h"
#include "core/PublishedField.h"
#include "model/MediaKind.h"
#include "pages/management/Page3SnapshotBuilder.h"
#include "platform/VolumeInfo.h"

#include <vector>

namespace rc {

Page1ShownLibrary::Page1ShownLibrary(AppPreferences &preferences, QObject *parent)
    : QObject(parent), m_preferences(preferences)
{
    // The values current now are not a change.
    connect(&m_preferences, &AppPreferences::mediaFileSortFieldChanged, this, [this] { refreshFilteredFiles(); });
    connect(&m_preferences, &AppPreferences::mediaFileSortDirectionChanged, this, [this] { refreshFilteredFiles(); });
}

void Page1ShownLibrary::setSelectedLibrary(std::optional<FCPLibraryInfo> value)
{
    publish(this, m_selectedLibrary, std::move(value), &Page1ShownLibrary::selectedLibraryChanged);
}
void Page1ShownLibrary::setSelectedFileURL(std::optional<QString> value)
{
    publish(this, m_selectedFileURL, std::move(value), &Page1ShownLibrary::selectedFileURLChanged);
}
void Page1ShownLibrary::setIsLoadingOriginals(bool value)
{
    publish(this, m_isLoadingOriginals, value, &Page1ShownLibrary::isLoadingOriginalsChanged);
}
void Page1ShownLibrary::setIsLoadingSymlinks(bool value)
{
    publish(this, m_isLoadingSymlinks, value, &Page1ShownLibrary::isLoadingSymlinksChanged);
}
void Page1ShownLibrary::setMediaFilter(MediaFilter value)
{
    publish(this, m_mediaFilter, std::move(value), &Page1ShownLibrary::mediaFilterChanged);
    refreshFilteredFiles();
}

void Page1ShownLibrary::toggleMediaTypeFilter(MediaKind kind)
{
    const MediaFilter pressed = MediaFilter::mediaType(kind);
    setMediaFilter(m_mediaFilter == pressed ? MediaFilter::all() : pressed);
}

// The very list again (a record announced anew shares its lists): the shown
// list, refiltered on every change of the filter or the sort, and the link
// display folders already follow it. The lists change only here, so the same
// data and size mean the same files.
void Page1ShownLibrary::applyOriginalFiles(QList<FCPMediaFile> files)
{
    const bool sameList = files.constData() == m_originalFiles.constData() && files.size() == m_originalFiles.size();
    publish(this, m_originalFiles, std::move(files), &Page1ShownLibrary::originalFilesChanged);
    if (sameList)
        emit filteredOriginalFilesChanged();
    else
        publishFreeingElsewhere(this, m_filteredOriginalFiles, filteredMediaFiles(m_originalFiles),
                                &Page1ShownLibrary::filteredOriginalFilesChanged);
}

void Page1ShownLibrary::applySymlinkedFiles(QList<FCPMediaFile> files)
{
    const bool sameList = files.constData() == m_symlinkedFiles.constData() && files.size() == m_symlinkedFiles.size();
    publish(this, m_symlinkedFiles, std::move(files), &Page1ShownLibrary::symlinkedFilesChanged);
    if (sameList) {
        emit symlinkDisplayPathMapChanged();
        emit filteredSymlinkedFilesChanged();
        return;
    }
    rebuildSymlinkDisplayPathMap();
    publishFreeingElsewhere(this, m_filteredSymlinkedFiles, filteredMediaFiles(m_symlinkedFiles),
                            &Page1ShownLibrary::filteredSymlinkedFilesChanged);
}

void Page1ShownLibrary::rebuildSymlinkDisplayPathMap()
{
    // A record that comes again names mostly the same targets: their
    // display folders are looked up instead of resolved and formatted again.
    if (m_displayFolders.size() > MediaSortKeyCache::kLimit)
        m_displayFolders.clear();
    // Looked up, and the new ones made, in parallel chunks (the cache is only
    // read there); the map is then filled in one pass and the new ones kept.
    struct Folder {
        const QString *known = nullptr;
        QString key; // for a new one only
        std::optional<QString> made;
    };
    const QList<FCPMediaFile> &links = m_symlinkedFiles;
    const qsizetype count = links.size();
    std::vector<Folder> folders(static_cast<size_t>(count));
    const QString volumesFolder = platform::volumeInfo().volumesFolder();
    constexpr qsizetype kChunk = 4096;
    parallelFor((count + kChunk - 1) / kChunk, [&](qsizetype chunk) {
        const qsizetype end = std::min(count, (chunk + 1) * kChunk);
        for (qsizetype i = chunk * kChunk; i < end; ++i) {
            const FCPMediaFile &file = links.at(i);
            if (!file.isSymlink || !file.symlinkTarget)
                continue;
            const QString &target = *file.symlinkTarget;
            Folder &folder = folders[size_t(i)];
            // A relative target depends on the link's folder as well.
            const bool absolute = target.startsWith(u'/');
            const auto known = std::as_const(m_displayFolders).constFind(absolute ? target : file.url + u'\n' + target);
            if (known != m_displayFolders.cend()) {
                folder.known = &known.value();
            } else {
                folder.key = absolute ? target : file.url + u'\n' + target;
                folder.made = linkTargetDisplayFolder(file, volumesFolder);
            }
        }
    });
    // New ones join the cache only after the pass: growing it would move the
    // texts found. A target twice in this record is made twice, kept once.
    QHash<QString, QString> fresh;
    QHash<QUuid, QString> map;
    map.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const Folder &folder = folders[size_t(i)];
        if (folder.known) {
            map.insert(links.at(i).id, *folder.known);
        } else if (folder.made) {
            auto kept = fresh.constFind(folder.key);
            if (kept == fresh.cend())
                kept = fresh.insert(folder.key, *folder.made);
            map.insert(links.at(i).id, kept.value());
        }
    }
    m_displayFolders.insert(fresh);
    publishFreeingElsewhere(this, m_symlinkDisplayPathMap, std::move(map),
                            &Page1ShownLibrary::symlinkDisplayPathMapChanged);
}

void Page1ShownLibrary::refreshFilteredFiles()
{
    publishFreeingElsewhere(this, m_filteredOriginalFiles, filteredMediaFiles(m_originalFiles),
                            &Page1ShownLibrary::filteredOriginalFilesChanged);
    publishFreeingElsewhere(this, m_filteredSymlinkedFiles, filteredMediaFiles(m_symlinkedFiles),
                            &Page1ShownLibrary::filteredSymlinkedFilesChanged);
}

QList<FCPMediaFile> Page1ShownLibrary::filteredMediaFiles(const QList<FCPMediaFile> &files) const
{
    switch (m_mediaFilter.kind()) {
    case MediaFilter::Case::all:
        return sortMediaFiles(files, m_preferences, &m_sortKeys);
    case MediaFilter::Case::mediaType: {
        const MediaKind kind = *m_mediaFilter.mediaKind();
        return sortMediaFiles(
            files, [kind](const FCPMediaFile &file) { return file.mediaType == kind; }, m_preferences, &m_sortKeys);
    }
    case MediaFilter::Case::event: {
        // Both slashes: an event folder "Event 1" does not take the files of
        // "Event 12". A link is filtered by its own path, not its target's.
        const QString &eventPath = m_mediaFilter.eventData()->url;
        const QString pattern = u'/' + eventPath.section(u'/', -1, -1, QString::SectionSkipEmpty) + u'/';
        return sortMediaFiles(
            files, [&pattern](const FCPMediaFile &file) { return file.url.contains(pattern); }, m_preferences,
            &m_sortKeys);
    }
    }
    return files;
}

} // namespace rc
