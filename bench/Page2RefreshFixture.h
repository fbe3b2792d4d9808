#pragma once

// The installation the page 2 refresh benchmark works on: a media folder of
// 50,000 files (50 cards of 1,000 clips), a small one of 200 and a tiny one
// of 10 on one volume, a library that links to a fifth of the large folder's
// files and to all of the small one's, and a duplicate tracker that knows
// 100,000 files of another drive besides. Everything is registered through
// the process's own registry, as the window's add does.

#include "Page2PaneClick.h"
#include "crossindex/CrossAnalysisService.h"
#include "mediafolders/MediaFoldersManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "usage/FileDuplicationTracker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace rc::bench {

constexpr int kLargeFolders = 50;
constexpr int kFilesPerLargeFolder = 1000;
constexpr int kSmallFiles = 200;
// Clips of the small folder that are copies of clips in the large one.
constexpr int kSmallCopies = 10;
constexpr int kOtherDriveFiles = 100000;

inline QString clipName(int index)
{
    return QStringLiteral("C%1.mov").arg(index, 4, 10, QLatin1Char('0'));
}

// Cards reuse the camera's names, so only the size tells two clips apart:
// each folder's clips have sizes of their own (`sizeBase` + a running
// number), and the files are sparse, so that 50,000 of them cost no disk.
inline qint64 clipSize(qint64 sizeBase, int card, int index)
{
    return sizeBase + qint64(card) * 10000 + index;
}

inline void makeFiles(const QString &root, int folders, int filesPerFolder, qint64 sizeBase)
{
    for (int f = 0; f < folders; ++f) {
        const QString folder = QStringLiteral("%1/Card %2").arg(root).arg(f);
        QDir().mkpath(folder);
        for (int i = 0; i < filesPerFolder; ++i) {
            QFile file(folder + u'/' + clipName(i));
            if (file.open(QIODevice::WriteOnly))
                file.resize(clipSize(sizeBase, f, i));
        }
    }
}

constexpr qint64 kLargeSizes = 1000000;
constexpr qint64 kSmallSizes = 2000000;
constexpr qint64 kAwaySizes = 3000000;

inline std::optional<MediaFolder> folderAt(const QString &path)
{
    for (const MediaFolder &folder : MediaFoldersManager::shared().folders())
        if (folder.resolvedURL == path)
            return folder;
    return std::nullopt;
}

// A library whose links point at every `every`-th file of the large folder
// and at every file of the small one: both folders' analyses match files.
inline StoredLibraryData linkingLibrary(const QString &path, const QString &large, const QString &small, int every)
{
    StoredLibraryData record;
    record.info.id = QUuid::createUuid();
    record.info.name = QStringLiteral("Feature");
    record.info.url = path;
    record.enrichmentVersion = 6;
    QList<FCPMediaFile> links;
    const auto link = [&](const QString &target, qint64 size) {
        FCPMediaFile file;
        file.id = QUuid::createUuid();
        file.name = QFileInfo(target).fileName();
        file.url = path + QStringLiteral("/Day.fcpevent/Original Media/") + file.name;
        file.isSymlink = true;
        file.symlinkTarget = target;
        file.sizeBytes = size;
        links.append(file);
    };
    for (int f = 0; f < kLargeFolders; ++f)
        for (int i = 0; i < kFilesPerLargeFolder; i += every)
            link(QStringLiteral("%1/Card %2/").arg(large).arg(f) + clipName(i), clipSize(kLargeSizes, f, i));
    for (int i = 0; i < kSmallFiles; ++i)
        link(QStringLiteral("%1/Card 0/").arg(small) + clipName(i), clipSize(kSmallSizes, 0, i));
    record.originalFiles = QList<FCPMediaFile>();
    record.symbolicLinkFiles = links;
    return record;
}

struct Page2RefreshFolders {
    QString large;
    QString small;
    QString away;
};

// Makes the folders and the library under `volumes` and registers them; false
// when a registration failed. The tracker is loaded first (as the start-up
// does) and then learns the other drive's files, so that the refresh's removal
// walks a map of realistic size.
inline bool preparePage2Refresh(const QString &volumes, Page2RefreshFolders &out)
{
    out.large = volumes + QStringLiteral("/Media/Shoot");
    out.small = volumes + QStringLiteral("/Media/Stills");
    out.away = volumes + QStringLiteral("/Media/Notes");
    makeFiles(out.large, kLargeFolders, kFilesPerLargeFolder, kLargeSizes);
    makeFiles(out.small, 1, kSmallFiles, kSmallSizes);
    makeFiles(out.away, 1, 10, kAwaySizes);
    for (int i = 0; i < kSmallCopies; ++i) {
        QFile copy(QStringLiteral("%1/Card 0/Copy %2.mov").arg(out.small).arg(i));
        QFile original(QStringLiteral("%1/Card 3/Copy %2.mov").arg(out.large).arg(i));
        if (copy.open(QIODevice::WriteOnly) && original.open(QIODevice::WriteOnly)) {
            copy.resize(5000000 + i);
            original.resize(5000000 + i);
        }
    }

    FileDuplicationTracker &tracker = FileDuplicationTracker::shared();
    QCoro::waitFor(tracker.loadAsync());
    {
        QList<FileDuplicationTracker::IdentifiedLocation> elsewhere;
        elsewhere.reserve(kOtherDriveFiles);
        const QDateTime seen = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < kOtherDriveFiles; ++i) {
            const QString name = QStringLiteral("A%1.mov").arg(i);
            elsewhere.append({FileIdentity{name, 1000 + i},
                              FileLocation{QStringLiteral("Archive"), QStringLiteral("Archive"),
                                           QStringLiteral("/Volumes/Archive/Old/") + name, true, seen, std::nullopt},
                              {}});
        }
        QCoro::waitFor(tracker.recordLocations(elsewhere));
    }

    const QString library = volumes + QStringLiteral("/Media/Feature.fcpbundle");
    QDir().mkpath(library);
    CrossAnalysisService::Libraries libraries;
    libraries.insert(library, linkingLibrary(library, out.large, out.small, 5));
    FCPLibraryStorageManager::shared().saveLibraryData(library, libraries.value(library));
    bool built = false;
    // The records handed over as a named copy: GCC 12 destroys a temporary
    // passed straight to a coroutine's by-value parameter twice.
    [](CrossAnalysisService::Libraries libraries, bool *built) -> QCoro::Task<> {
        co_await CrossAnalysisService::shared().buildIndexAsync(std::move(libraries));
        *built = true;
    }(libraries, &built);
    if (!spinUntil([&] { return built; }))
        return false;

    MediaFoldersManager &registry = MediaFoldersManager::shared();
    for (const QString &path : {out.large, out.small, out.away}) {
        bool added = false;
        bool done = false;
        [](MediaFoldersManager &registry, QString path, bool *added, bool *done) -> QCoro::Task<> {
            const auto result = co_await registry.addFolder(path);
            *added = result.has_value();
            *done = true;
        }(registry, path, &added, &done);
        if (!spinUntil([&] { return done; }) || !added)
            return false;
    }
    return true;
}

// Changes the large folder the way a day's work does before its refresh:
// round n adds ten clips to one card and takes away the ten of round n - 1.
inline void changeLargeFolder(const QString &large, int round)
{
    const auto cardOf = [&](int n) { return QStringLiteral("%1/Card %2/").arg(large).arg(n % kLargeFolders); };
    if (round > 0)
        for (int i = 0; i < 10; ++i)
            QFile::remove(cardOf(round - 1) + QStringLiteral("New %1.mov").arg(i));
    for (int i = 0; i < 10; ++i) {
        QFile file(cardOf(round) + QStringLiteral("New %1.mov").arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.resize(4000000 + qint64(round) * 100 + i);
    }
}

} // namespace rc::bench
