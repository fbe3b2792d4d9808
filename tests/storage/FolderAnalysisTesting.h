#pragma once

// Shared fixture of the folder analysis store tests: a temporary storage
// folder, a fake clock and profiler, a fake volume provider whose "Media"
// volume lies under the test's volumes folder, and stand-ins for the index
// and the registry the store reads.

#include "KeptOriginalTesting.h"
#include "core/VolumePaths.h"
#include "model/FileSizeFormat.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/MediaFolderRegistryView.h"
#include "storage/P2RestartProfiler.h"
#include "storage/ReverseIndexView.h"
#include "storage/StorageFacade.h"
#include "support/FakeClock.h"
#include "support/FakeVolumeInfo.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace rc::test {

using Store = FolderAnalysisStorageManager;

inline FolderAnalysisResult makeResult(qint64 total, const QStringList &usedPaths = {},
                                       const QString &library = QStringLiteral("/Libraries/L1.fcpbundle"),
                                       const QStringList &reusable = {})
{
    FolderAnalysisResult r;
    r.totalFiles = total;
    r.reusableFilePaths = reusable;
    r.reusableFiles = reusable.size();
    if (!usedPaths.isEmpty()) {
        LibraryMatch match{QUuid::createUuid(), library, QStringLiteral("L1"), {}};
        for (const QString &p : usedPaths)
            match.matchedFiles.append(MatchedFile{QUuid::createUuid(), p, QFileInfo(p).fileName(), MatchType::original,
                                                  100, MediaKind::video, formatFileSize(100, NoSizeText::emptyBelowOne)});
        r.libraryMatches.append(match);
    }
    r.usedFiles = usedPaths.size();
    return r;
}

inline MatchedFile makeMatchedFile(const QString &path)
{
    return MatchedFile{QUuid::createUuid(), path, QFileInfo(path).fileName(), MatchType::original, 2048,
                       MediaKind::video, formatFileSize(2048, NoSizeText::emptyBelowOne)};
}

class FakeReverseIndex final : public ReverseIndexView
{
public:
    LibrarySnapshotID snapshot;
    bool ready = false;
    MediaSourceReferenceIndex primary;
    MediaSourceReferenceIndex byStableKey;

    LibrarySnapshotID currentSnapshotID() const override { return snapshot; }
    bool isIndexReady() const override { return ready; }
    MediaSourceReferenceIndex primaryIndex() const override { return primary; }
    MediaSourceReferenceIndex stableKeyIndex() const override { return byStableKey; }
};

class FakeRegistry final : public MediaFolderRegistryView
{
public:
    QList<MediaFolder> registered;
    QList<MediaFolder> folders() const override { return registered; }
    SubfolderAnalysisSummary subfolderAnalysisSummary() const override { return {}; }
};

// One test's world. Build it in init(), drop it in cleanup().
struct FolderAnalysisWorld {
    TestEnvironment env;
    FakeClock clock{QDateTime(QDate(2026, 1, 1), QTime(12, 0, 0, 300), Qt::UTC)};
    P2RestartProfiler profiler{clock};
    FakeVolumeInfo volumes{env.volumesFolder()};
    QString media; // <volumes>/Media, named "Media"

    FolderAnalysisWorld()
    {
        resetGlobalFactoryResetFlagForTesting();
        test::clearPathCachesNow();
        media = env.makeVolume(QStringLiteral("Media"));
        volumes.setVolume(media, QStringLiteral("Media"));
        volumes.install();
        QDir().mkpath(env.storageFolder());
    }
    ~FolderAnalysisWorld()
    {
        installReverseIndexView(nullptr);
        installMediaFolderRegistryView(nullptr);
        volumes.uninstall();
        test::clearPathCachesNow();
        resetGlobalFactoryResetFlagForTesting();
    }

    std::unique_ptr<Store> makeStore(Store::Options options = {})
    {
        return std::make_unique<Store>(clock, profiler, options);
    }

    QString recordsPath() const { return storageFileURL(QLatin1StringView(Store::kStorageFileName)); }
    QString tombstonesPath() const { return storageFileURL(QLatin1StringView(Store::kTombstoneFileName)); }

    // Lets loads, writes and the coroutines awaiting them finish.
    static void settle(Store &store)
    {
        for (int i = 0; i < 3; ++i) {
            store.waitForBackgroundWork();
            drainEvents();
        }
    }
    // The debounce runs out and the save lands.
    void runSave(Store &store)
    {
        settle(store);
        clock.advance(Store::kSaveDelay);
        settle(store);
    }

    QJsonObject readJsonObject(const QString &path) const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    void writeBytes(const QString &path, const QByteArray &bytes) const
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }
    void writeJson(const QString &path, const QJsonValue &value) const
    {
        writeBytes(path, value.isArray() ? QJsonDocument(value.toArray()).toJson()
                                         : QJsonDocument(value.toObject()).toJson());
    }

    QList<ProfileEvent> eventsNamed(const QString &name) const
    {
        QList<ProfileEvent> out;
        for (const ProfileEvent &e : profiler.events())
            if (e.name == name)
                out.append(e);
        return out;
    }

    // The stored record form, for files written by hand.
    static QJsonObject recordJson(qint64 version, const QString &folderPath, qint64 total = 1,
                                  const QStringList &used = {}, const QString &storedAt = QStringLiteral("2025-12-31T10:00:00Z"))
    {
        StoredFolderAnalysis r;
        r.version = version;
        r.folderPath = folderPath;
        r.folderModificationDate = QDateTime(QDate(2025, 12, 31), QTime(9, 0), Qt::UTC);
        r.storedAt = QDateTime::fromString(storedAt, Qt::ISODate);
        r.analysisResult = makeResult(total, used);
        return r.toJson().toObject();
    }
};

} // namespace rc::test
