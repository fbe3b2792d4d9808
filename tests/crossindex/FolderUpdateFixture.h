#pragma once

// Registered media folders, stored folder analyses and library records for
// the tests of the folder-analysis updates.

#include "crossindex/CrossAnalysisService.h"
#include "crossindex/ReverseIndexBuilder.h"
#include "model/FileSizeFormat.h"
#include "model/MediaFolder.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/P2RestartProfiler.h"
#include "storage/StoredLibraryData.h"
#include "support/FakeClock.h"

#include <QFileInfo>
#include <QUuid>

#include <memory>

namespace rc::test {

// The library store and the service over it that the update tests drive;
// `folderStore` is the stored folder analyses, when the test has them (else
// an empty store of the fixture's own). Taken down service first, after the
// events still queued have run.
struct ServiceFixture {
    std::unique_ptr<P2RestartProfiler> profiler;
    std::unique_ptr<FCPLibraryStorageManager> libraries;
    std::unique_ptr<FolderAnalysisStorageManager> ownFolders;
    std::unique_ptr<CrossAnalysisService> service;

    explicit ServiceFixture(Clock &clock, FolderAnalysisStorageManager *folderStore = nullptr)
        : profiler(std::make_unique<P2RestartProfiler>(clock)),
          libraries(std::make_unique<FCPLibraryStorageManager>(clock, *profiler)),
          ownFolders(folderStore ? nullptr : std::make_unique<FolderAnalysisStorageManager>(clock, *profiler)),
          service(std::make_unique<CrossAnalysisService>(clock, *libraries, folderStore ? *folderStore : *ownFolders))
    {
    }
    ~ServiceFixture()
    {
        drainEvents();
        service.reset();
        ownFolders.reset();
        libraries.reset();
    }
    ServiceFixture(const ServiceFixture &) = delete;
    ServiceFixture &operator=(const ServiceFixture &) = delete;
};

inline MediaFile folderFile(const QString &path, qint64 size = 1000)
{
    MediaFile f;
    f.id = QUuid::createUuid();
    f.url = path;
    f.name = QFileInfo(path).fileName();
    f.sizeBytes = size;
    return f;
}

// A registered folder at `root` holding `files` (absolute paths), each put
// into the subfolder tree its path names.
inline MediaFolder registeredFolder(const QString &root, const QList<MediaFile> &files, bool accessible = true)
{
    MediaFolder folder;
    folder.id = QUuid::createUuid();
    folder.resolvedURL = root;
    folder.isAccessible = accessible;
    for (const MediaFile &file : files) {
        const QStringList parts = file.url.mid(root.size() + 1).split(u'/');
        QList<MediaSubfolder> *level = &folder.subfolders;
        QList<MediaFile> *target = &folder.files;
        QString path = root;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            path += u'/' + parts[i];
            auto it = std::find_if(level->begin(), level->end(), [&](const MediaSubfolder &s) { return s.url == path; });
            if (it == level->end()) {
                MediaSubfolder sub;
                sub.id = QUuid::createUuid();
                sub.url = path;
                sub.name = parts[i];
                level->append(sub);
                it = level->end() - 1;
            }
            target = &it->files;
            level = &it->subfolders;
        }
        target->append(file);
    }
    return folder;
}

inline FCPMediaFile libraryOriginal(const QString &path, qint64 size = 1000)
{
    FCPMediaFile f;
    f.id = QUuid::createUuid();
    f.url = path;
    f.name = QFileInfo(path).fileName();
    f.sizeBytes = size;
    return f;
}

inline FCPMediaFile libraryLink(const QString &linkPath, const std::optional<QString> &target, qint64 size = 1000)
{
    FCPMediaFile f = libraryOriginal(linkPath, size);
    f.isSymlink = true;
    f.symlinkTarget = target;
    return f;
}

inline StoredLibraryData libraryRecord(const QList<FCPMediaFile> &originals, const QList<FCPMediaFile> &links = {})
{
    StoredLibraryData record;
    record.info.id = QUuid::createUuid();
    record.originalFiles = originals;
    record.symbolicLinkFiles = links;
    return record;
}

// A stored result that one other library already uses.
inline FolderAnalysisResult storedResult(qint64 total, const QString &library = {}, const QStringList &used = {})
{
    FolderAnalysisResult r;
    r.totalFiles = total;
    if (!library.isEmpty()) {
        LibraryMatch match{QUuid::createUuid(), library, ReverseIndexBuilder::libraryDisplayName(library), {}};
        for (const QString &p : used)
            match.matchedFiles.append(MatchedFile{QUuid::createUuid(), p, QFileInfo(p).fileName(),
                                                  MatchType::original, 1000, MediaKind::video, formatFileSize(1000, NoSizeText::emptyBelowOne)});
        r.libraryMatches.append(match);
    }
    r.usedFiles = used.size();
    return r;
}

inline const LibraryMatch *matchOf(const FolderAnalysisResult &result, const QString &library)
{
    for (const LibraryMatch &m : result.libraryMatches)
        if (m.libraryPath == library)
            return &m;
    return nullptr;
}

inline QStringList matchedPaths(const LibraryMatch *match)
{
    QStringList out;
    if (match)
        for (const MatchedFile &f : match->matchedFiles)
            out.append(f.filePath);
    out.sort();
    return out;
}

} // namespace rc::test
