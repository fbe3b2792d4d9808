#pragma once

#include "core/Clock.h"
#include "model/MonitoredFolder.h"
#include "storage/AwaitableFileWriter.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>

namespace rc {

class Debouncer;

// The two files of the monitored folders in the storage folder:
// "monitored_folders.json" (the folders) and
// "monitored_folder_library_cache.json" (each folder's library paths).
//
// Saves are debounced on the main thread (a burst of changes gives one write
// holding the state after the last one: the snapshot is taken when the delay
// ends) and written off it by one serial writer per file, so an older
// snapshot never lands after a newer one. What is still waiting is written at
// termination. After stop() (the factory reset) nothing is written again.
//
// A file that loads in part or not at all is kept aside before the first save
// replaces it (OriginalFileKeeper): a folder that fails to read costs that folder
// alone, and never makes the next save erase the others.
class MonitoredFoldersPersistence
{
public:
    // What a read saw of a file that it could not take whole.
    struct LoadIssues {
        bool unreadable = false;      // unreadable, undecodable, or of another version
        qsizetype skippedRecords = 0; // records left out; the good ones loaded
    };

    using FolderLibraries = QHash<QUuid, QStringList>;

    static constexpr const char *kStorageFileName = "monitored_folders.json";
    static constexpr const char *kLibraryCacheFileName = "monitored_folder_library_cache.json";
    static constexpr std::chrono::milliseconds kFoldersSaveDelay{300};
    static constexpr std::chrono::milliseconds kLibraryCacheSaveDelay{250};
    static constexpr qint64 kVersion = 1;

    // The state to write, read on the main thread when a delay ends.
    struct Snapshots {
        std::function<QList<MonitoredFolder>()> folders;
        std::function<FolderLibraries()> libraries;
    };

    struct Loaded {
        QList<MonitoredFolder> folders;
        FolderLibraries libraries;
    };

    // `owner` scopes the termination flush.
    MonitoredFoldersPersistence(Clock &clock, Snapshots snapshots, QObject *owner);
    ~MonitoredFoldersPersistence();
    MonitoredFoldersPersistence(const MonitoredFoldersPersistence &) = delete;
    MonitoredFoldersPersistence &operator=(const MonitoredFoldersPersistence &) = delete;

    void scheduleFoldersSave();
    void scheduleLibraryCacheSave();
    // Drops what is waiting; no save is scheduled or written from now on.
    void stop();
    bool isStopped() const { return m_stopped; }

    struct FilesRead;
    // Both files, read and decoded off the main thread (touches no state, so
    // it may outlive its caller). Missing, unreadable or undecodable files
    // give nothing; nothing is reported to the caller.
    QCoro::Task<FilesRead> readFiles() const;
    // Takes a reading in: the rule for files that loaded in part is applied.
    Loaded accept(const FilesRead &read);

    // Writes what is waiting now, on this thread (termination).
    void flushNow();
    // Waits until every write asked for so far has ended (tests, termination).
    void waitForWrites();

    // ---- the formats (pure, any thread) ----
    static std::expected<QByteArray, QString> encodeFolders(const QList<MonitoredFolder> &folders);
    static std::expected<QByteArray, QString> encodeLibraryCache(const FolderLibraries &libraries);

    struct FoldersRead {
        QList<MonitoredFolder> folders;
        LoadIssues issues;
    };
    static FoldersRead decodeFolders(const QJsonValue &root);
    static FoldersRead readFoldersFile(const QString &path);

    struct LibrariesRead {
        FolderLibraries libraries;
        LoadIssues issues;
    };
    // Member by member: a member whose name is not a UUID, or whose value is
    // not a list of paths, is skipped. Paths come back in the monitored
    // folders' one path form, in file order.
    static LibrariesRead decodeLibraryCache(const QJsonValue &root);
    static LibrariesRead readLibraryCacheFile(const QString &path);

    struct FilesRead {
        FoldersRead folders;
        LibrariesRead libraries;
    };

private:
    void writeFolders();
    void writeLibraryCache();

    Snapshots m_snapshots;
    AwaitableFileWriter m_foldersWriter;
    AwaitableFileWriter m_libraryCacheWriter;
    std::unique_ptr<Debouncer> m_foldersSave;
    std::unique_ptr<Debouncer> m_libraryCacheSave;
    bool m_stopped = false;
};

} // namespace rc
