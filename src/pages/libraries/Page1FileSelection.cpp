#include "pages/libraries/Page1FileSelection.h"

#include "core/PublishedField.h"
#include "fileops/LibrarySymlinkResolution.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/management/Page3SnapshotBuilder.h"
#include "platform/WhenFinished.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace rc {

Page1FileSelection::Page1FileSelection(const Page1ShownLibrary &shownLibrary, FCPLibraryStorageManager &libraryStore,
                                       QObject *parent)
    : QObject(parent), m_shownLibrary(shownLibrary), m_libraryStore(libraryStore)
{
}

void Page1FileSelection::setSelectedMediaFile(std::optional<FCPMediaFile> value)
{
    publish(this, m_selectedMediaFile, std::move(value), &Page1FileSelection::selectedMediaFileChanged);
}
void Page1FileSelection::setSelectedSymlinkFileIds(QSet<QUuid> value)
{
    publish(this, m_selectedSymlinkFileIds, std::move(value), &Page1FileSelection::selectedSymlinkFileIdsChanged);
}
void Page1FileSelection::setMissingFileIds(QSet<QUuid> value)
{
    publish(this, m_missingFileIds, std::move(value), &Page1FileSelection::missingFileIdsChanged);
}
void Page1FileSelection::setMissingLibraryPaths(QSet<QString> value)
{
    publish(this, m_missingLibraryPaths, std::move(value), &Page1FileSelection::missingLibraryPathsChanged);
}

void Page1FileSelection::checkLibraryPresence(const QString &url)
{
    const QUuid token = QUuid::createUuid();
    m_librarySelectionToken = token;
    QPointer<Page1FileSelection> self(this);
    QFuture<bool> exists = QtConcurrent::run([url] { return QFileInfo::exists(url); });
    platform::whenFinished(exists, this, [self, token, url](bool present) {
        if (!self || self->m_librarySelectionToken != token || present)
            return;
        if (!self->m_missingLibraryPaths.contains(url)) {
            QSet<QString> missing = self->m_missingLibraryPaths;
            missing.insert(url);
            self->setMissingLibraryPaths(std::move(missing));
        }
    });
}

void Page1FileSelection::selectMediaFile(const QUuid &id, bool fromSymlinks)
{
    const QList<FCPMediaFile> &list =
        fromSymlinks ? m_shownLibrary.filteredSymlinkedFiles() : m_shownLibrary.filteredOriginalFiles();
    const auto found =
        std::find_if(list.cbegin(), list.cend(), [&](const FCPMediaFile &file) { return file.id == id; });
    if (found == list.cend())
        return;
    const FCPMediaFile file = *found;
    setSelectedMediaFile(file);
    setSelectedSymlinkFileIds(file.isSymlink ? QSet<QUuid>{id} : QSet<QUuid>{});
    const QUuid token = QUuid::createUuid();
    m_mediaSelectionToken = token;
    const std::optional<QString> libraryPath = m_shownLibrary.selectedLibraryPath();
    // A relative target resolves against the link's own folder, not the
    // process's working folder.
    const QString probe = file.isSymlink && file.symlinkTarget ? *resolvedLinkTarget(file) : file.url;
    QFuture<bool> exists = QtConcurrent::run([probe] {
        const QFileInfo info(probe);
        const QString canonical = info.canonicalFilePath();
        return !canonical.isEmpty() && QFileInfo::exists(canonical);
    });
    QPointer<Page1FileSelection> self(this);
    platform::whenFinished(exists, this, [self, token, file, libraryPath, probe](bool present) {
        if (!self || self->m_mediaSelectionToken != token)
            return;
        if (present != !self->m_missingFileIds.contains(file.id)) {
            QSet<QUuid> missing = self->m_missingFileIds;
            if (present)
                missing.remove(file.id);
            else
                missing.insert(file.id);
            self->setMissingFileIds(std::move(missing));
        }
        if (file.isSymlink && libraryPath && file.symlinkTarget)
            LibrarySymlinkResolution::recordFileLocation(self->m_libraryStore, *libraryPath, file.id, probe, present);
    });
}

void Page1FileSelection::selectSymlinkFile(const QUuid &id)
{
    const QList<FCPMediaFile> &links = m_shownLibrary.symlinkedFiles();
    const auto found =
        std::find_if(links.cbegin(), links.cend(), [&](const FCPMediaFile &file) { return file.id == id; });
    if (found == links.cend())
        return;
    setSelectedSymlinkFileIds({id});
    setSelectedMediaFile(*found);
}

} // namespace rc
