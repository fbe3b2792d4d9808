#pragma once

#include "core/JsonCoding.h"
#include "library/WatcherTesting.h"
#include "model/MonitoredFoldersData.h"
#include "monitored/MonitoredFoldersManager.h"
#include "platform/BookmarkData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSemaphore>
#include "appservices/AppSettings.h"
#include <QTest>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace rc::test {

// A check that holds its worker until the test lets it go: a dead network
// mount, without one.
class StuckCheck
{
public:
    ~StuckCheck() { release(); }
    void hold() { m_held.store(true); }
    void release()
    {
        if (m_held.exchange(false))
            m_gate.release(1000);
    }
    // Called on the worker.
    void passOrWait()
    {
        if (m_held.load()) {
            m_entered.release();
            m_gate.acquire();
        }
    }
    // Waits until a worker is held (a marker, not a sleep), running the event
    // loop meanwhile: the main thread may have to start the check first.
    bool waitUntilEntered()
    {
        for (int i = 0; i < 1000; ++i) {
            if (m_entered.tryAcquire(1, 10))
                return true;
            QCoreApplication::processEvents();
        }
        return false;
    }

private:
    std::atomic<bool> m_held{false};
    QSemaphore m_gate;
    QSemaphore m_entered;
};

// A monitored folders manager beside a library watcher's rig (library store,
// watcher, volume events on a fake mount table, fake clock, storage folder),
// all inside one temporary environment. The manager is made by make(), so
// that a test can first write files or change the checks, and "restart" it.
struct MonitoredRig : WatcherRig {
    FolderChecks checks = FolderChecks::system();
    QList<QString> forgotten; // libraries the cross-library index was told to forget
    std::unique_ptr<MonitoredFoldersManager> manager;

    MonitoredRig() { UserDefaults(appSettingsFilePath()).clear(); }
    ~MonitoredRig() { drop(); }

    MonitoredFoldersManager &make()
    {
        drop();
        MonitoredFoldersManager::Services services{store, watcher, volumes, clock,
                                                   [this](const QString &path, const StoredLibraryData &) {
                                                       forgotten.append(path);
                                                   },
                                                   checks};
        manager = std::make_unique<MonitoredFoldersManager>(services);
        return *manager;
    }
    // Ends the manager as the process would: pending saves are written.
    void drop()
    {
        if (!manager)
            return;
        manager->flushNow();
        drainEvents();
        manager.reset();
    }
    MonitoredFoldersManager &restart()
    {
        make();
        QCoro::waitFor(manager->bootstrapLoad());
        return *manager;
    }

    QString folder(const QString &relative) const
    {
        const QString path = env.root() + u'/' + relative;
        QDir().mkpath(path);
        return path;
    }
    QString volumeFolder(const QString &volume, const QString &relative) const
    {
        const QString path = env.volumesFolder() + u'/' + volume + (relative.isEmpty() ? QString() : u'/' + relative);
        QDir().mkpath(path);
        return path;
    }
    // A library bundle (a folder named *.fcpbundle) inside `folder`.
    static QString library(const QString &folder, const QString &name)
    {
        const QString path = folder + u'/' + name;
        QDir().mkpath(path);
        return path;
    }
    QString storageFile(const char *name) const { return env.storageFolder() + u'/' + QLatin1String(name); }
    QByteArray fileBytes(const char *name) const
    {
        QFile file(storageFile(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeStorageFile(const char *name, const QByteArray &bytes) const
    {
        QDir().mkpath(env.storageFolder());
        QFile file(storageFile(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    MonitoredFolder add(const QString &path, bool skipLibraryScan = true)
    {
        auto added = QCoro::waitFor(manager->addFolder(path, skipLibraryScan));
        if (!added)
            qFatal("adding %s failed", qPrintable(path));
        return *added;
    }
    // Lets both debounced saves run and waits for their writes.
    void settleSaves()
    {
        clock.advance(std::chrono::milliseconds(300));
        manager->waitForWrites();
    }
    const MonitoredFolder *find(const QUuid &id) const
    {
        for (const MonitoredFolder &folder : manager->folders())
            if (folder.id == id)
                return &folder;
        return nullptr;
    }
};

inline QByteArray bookmarkOf(const QString &path)
{
    auto data = platform::createBookmarkData(path);
    return data ? *data : QByteArray();
}

// A folder as "monitored_folders.json" keeps it.
inline MonitoredFolder storedFolder(const QByteArray &bookmark, bool offline = false,
                                    const std::optional<QString> &lastKnownPath = std::nullopt,
                                    const std::optional<QString> &volume = std::nullopt)
{
    MonitoredFolder folder;
    folder.id = QUuid::createUuid();
    folder.bookmarkData = bookmark;
    folder.addedAt = QDateTime(QDate(2024, 3, 9), QTime(14, 5, 6), Qt::UTC);
    folder.isOffline = offline;
    folder.lastKnownPath = lastKnownPath;
    folder.lastKnownVolumeName = volume;
    return folder;
}

// A stored library record with just what the monitored folders read.
inline StoredLibraryData libraryRecord(const QString &path, std::optional<QDateTime> created = std::nullopt,
                                       std::optional<QDateTime> modified = std::nullopt)
{
    StoredLibraryData record;
    record.info.id = QUuid::createUuid();
    record.info.name = QStringLiteral("Lib");
    record.info.url = path;
    record.info.creationDate = created;
    record.info.modificationDate = modified;
    return record;
}

inline QByteArray foldersFile(const QList<MonitoredFolder> &folders)
{
    return *json::sharedJSONEncoder().encode(MonitoredFoldersData{1, folders});
}

} // namespace rc::test
