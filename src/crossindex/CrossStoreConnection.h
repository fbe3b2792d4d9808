#pragma once

#include "core/AsyncSemaphore.h"
#include "core/Clock.h"
#include "crossindex/DatabaseActor.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotask.h>

#include <type_traits>

namespace rc {

// What every operation of the cross store (CrossAnalysisStore) runs on: the
// database, its one thread, and the store's one permit. An operation holds
// the permit for its whole run (give it back with a PermitRelease), so
// operations never interleave, not even at the waits for page 3's first
// paint inside a sync. The operations are called on one thread, which also
// keeps the permit; every statement runs on the database thread.
class CrossStoreConnection
{
public:
    // The ids one library or folder has in the database (a query of one
    // column, one path parameter).
    static constexpr const char *kLibraryRefIDsSQL =
        "SELECT ref_stable_id FROM cross_library_asset_ref WHERE library_path = ?";
    static constexpr const char *kFolderAssetIDsSQL =
        "SELECT asset_row_id FROM cross_media_asset WHERE root_folder_path = ?";

    CrossStoreConnection(QString dbPath, Clock &clock);
    CrossStoreConnection(const CrossStoreConnection &) = delete;
    CrossStoreConnection &operator=(const CrossStoreConnection &) = delete;

    DatabaseActor &db() { return m_db; }
    // Where what the database thread tells the operations' thread is
    // delivered.
    QObject &ownerThread() { return m_ownerThread; }

    // Waits for the store's permit.
    QCoro::Task<> lock();
    AsyncSemaphore &permit() { return m_permit; }

    // Runs `work` on the database's thread; name the future before awaiting
    // it (GCC 12 and lambda temporaries in co_await).
    template<typename Work>
    QFuture<std::invoke_result_t<Work>> onDatabaseThread(Work work)
    {
        return QtConcurrent::run(&m_databaseThread, std::move(work));
    }
    bool isDatabaseThreadBusy() const { return m_databaseThread.activeThreadCount() > 0; }
    void waitForDatabaseThread() { m_databaseThread.waitForDone(); }

    double nowSeconds() const;
    // Gives way to page 3's first paint between the chunks of an operation.
    QCoro::Task<> yieldToFirstPaint();
    // Database thread: the ids `sql` lists for `path` (none on a failure).
    QSet<QString> readIDs(const char *sql, const QString &path);

private:
    DatabaseActor m_db;
    Clock &m_clock;
    AsyncSemaphore m_permit{1};
    QObject m_ownerThread;
    // One thread, so statements keep their order. Declared last: it is
    // taken down first, after the statement it runs has ended.
    QThreadPool m_databaseThread;
};

} // namespace rc
