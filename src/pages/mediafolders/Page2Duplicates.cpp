#include "pages/mediafolders/Page2Duplicates.h"

#include "core/JsonCoding.h"
#include "core/PathComponents.h"
#include "core/PathContainment.h"
#include "core/UnicodeText.h"
#include "fileops/SameFileIndex.h"
#include "model/CollectFiles.h"
#include "model/FileSizeFormat.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Selection.h"
#include "platform/WhenFinished.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace rc {

namespace {

// Every other place of each file's identity, once per path, in the order of
// their folders.
QList<DuplicateFileInfo> duplicatesOf(const QList<MediaFile> &files,
                                      const std::function<QHash<QString, QList<FileLocation>>(
                                          const QList<FileIdentityEntry> &)> &lookup)
{
    QList<FileIdentityEntry> entries;
    entries.reserve(files.size());
    QHash<QString, const MediaFile *> byId;
    byId.reserve(files.size());
    for (const MediaFile &file : files) {
        if (file.sizeBytes <= 0)
            continue; // a size not known yet names no identity
        entries.append(FileIdentityEntry{file.id, FileIdentity{file.name, file.sizeBytes}, std::nullopt});
        byId.insert(json::uuidText(file.id), &file);
    }
    const QHash<QString, QList<FileLocation>> found = lookup(entries);
    QList<DuplicateFileInfo> duplicates;
    QSet<QString> seen;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const MediaFile *file = byId.value(it.key());
        if (!file)
            continue;
        const QString own = canonicalText(QDir::cleanPath(file->url));
        for (const FileLocation &location : it.value()) {
            const QString path = QDir::cleanPath(location.absolutePath);
            const QString key = canonicalText(path);
            if (key == own || seen.contains(key))
                continue;
            // The same file by another spelling (a linked folder, a second
            // mount point) is no copy of it.
            if (SameFileIndex::sameFile(path, file->url))
                continue;
            seen.insert(key);
            duplicates.append(DuplicateFileInfo{QUuid::createUuid(), path, path.section(u'/', -1),
                                                parentFolderPath(path), file->sizeBytes, file->mediaType,
                                                formatFileSize(file->sizeBytes)});
        }
    }
    std::sort(duplicates.begin(), duplicates.end(), [](const DuplicateFileInfo &a, const DuplicateFileInfo &b) {
        return a.folderPath != b.folderPath ? a.folderPath < b.folderPath : a.fileName < b.fileName;
    });
    return duplicates;
}

} // namespace

Page2Duplicates::Page2Duplicates(Lookup duplicateLocations, Page2Selection &selection,
                                 Page2RegisteredFolders &registered, QObject *parent)
    : QObject(parent)
    , m_duplicateLocations(std::move(duplicateLocations))
    , m_selection(selection)
    , m_registered(registered)
{
}

void Page2Duplicates::attachFolderDuplicates(const QString &folderURL)
{
    const quint64 revision = ++m_duplicatesRevision;
    if (!m_duplicateLocations || m_selection.selectedFolderURL() != folderURL || m_selection.selectedFileURL())
        return;
    if (m_selection.analysisResult().duplicateFiles && !m_selection.analysisResult().duplicateFiles->isEmpty())
        return;
    QList<MediaFile> files;
    QList<MediaSubfolder> subfolders;
    if (!m_registered.folderContents(folderURL, files, subfolders))
        return;
    // The trees are shared, not copied; the walk of a large folder happens
    // on the worker.
    QFuture<QList<DuplicateFileInfo>> looking =
        QtConcurrent::run([files, subfolders, lookup = m_duplicateLocations] {
            QList<MediaFile> all = files;
            collectFiles(subfolders, all);
            return duplicatesOf(all, lookup);
        });
    platform::whenFinished(looking, this, [this, folderURL, revision](const QList<DuplicateFileInfo> &duplicates) {
        // The pane may show something else by now under the same selection
        // (a file's analysis, with the folder stepped to again and not yet
        // analysed): joined to that, the duplicates would pass it off as
        // the folder's own analysis.
        const bool stillSelected = revision == m_duplicatesRevision && m_selection.selectedFolderURL() == folderURL
            && !m_selection.selectedFileURL() && m_selection.isShownResultForSelectedFolder();
        if (stillSelected && !duplicates.isEmpty()) {
            FolderAnalysisResult result = m_selection.analysisResult();
            result.duplicateFiles = duplicates;
            m_selection.setAnalysisResult(std::move(result));
        }
        emit folderDuplicatesLookedUp(folderURL);
    });
}

} // namespace rc
