#include "crossindex/CrossAnalysisStore.h"

#include "crossindex/ManagementFirstPaintGateView.h"
#include "storage/StorageFacade.h"

namespace rc {

namespace {
constexpr qint64 kChunkYieldCapMs = 500;
} // namespace

QString sqlPlaceholders(qsizetype count)
{
    QString text;
    text.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QLatin1Char('?');
    }
    return text;
}

QString sqlRowGroups(qsizetype rows, qsizetype columns)
{
    const QString group = QLatin1Char('(') + sqlPlaceholders(columns) + QLatin1Char(')');
    QString text;
    text.reserve(rows * (group.size() + 1));
    for (qsizetype i = 0; i < rows; ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += group;
    }
    return text;
}

CrossAnalysisStore::CrossAnalysisStore(QString dbPath, Clock &clock, CrossStoreDirtyQueue &queue)
    : m_db(std::move(dbPath)), m_clock(clock), m_queue(queue)
{
    m_databaseThread.setMaxThreadCount(1);
    // A damaged file was replaced by an empty one: everything it mirrored
    // is synced again (the idle worker lists what there is). Told on the
    // database thread; the queue lives on this one. Posted before the
    // statement's own answer, so it is seen before the operation goes on.
    m_db.setOnRebuilt([this] {
        QMetaObject::invokeMethod(&m_ownerThread, [this] { m_queue.requestFullSync(); }, Qt::QueuedConnection);
    });
}

CrossAnalysisStore &CrossAnalysisStore::shared()
{
    static CrossAnalysisStore store(storageFileURL(QStringLiteral("cross.sqlite")), Clock::system(),
                                    CrossStoreDirtyQueue::shared());
    return store;
}

double CrossAnalysisStore::nowSeconds() const
{
    return double(m_clock.now().toMSecsSinceEpoch()) / 1000.0;
}

QCoro::Task<> CrossAnalysisStore::yieldToFirstPaint()
{
    co_await yieldToManagementFirstPaint(m_clock, kChunkYieldCapMs);
}

QCoro::Task<> CrossAnalysisStore::lock()
{
    (void)co_await m_permit.wait();
}

QSet<QString> CrossAnalysisStore::readIDs(const char *sql, const QString &path)
{
    QSet<QString> ids;
    const auto rows = m_db.query(QString::fromUtf8(sql), {path});
    if (!rows)
        return ids;
    ids.reserve(rows->size());
    for (const SqliteRow &row : *rows) {
        if (auto id = sqliteText(row.constBegin().value()))
            ids.insert(*id);
    }
    return ids;
}

// The waits end the job first: a future's result() runs a job that has not
// started yet in the waiting thread itself.
QSet<QString> CrossAnalysisStore::assetRefIDs(const QString &libraryPath)
{
    QFuture<QSet<QString>> reading = onDatabaseThread([this, libraryPath] { return readIDs(kLibraryRefIDsSQL, libraryPath); });
    waitForDatabaseThread();
    return reading.result();
}

} // namespace rc
