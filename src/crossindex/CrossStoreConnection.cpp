#include "crossindex/CrossStoreConnection.h"

#include "crossindex/ManagementFirstPaintGateView.h"

namespace rc {

namespace {
constexpr qint64 kChunkYieldCapMs = 500;
} // namespace

CrossStoreConnection::CrossStoreConnection(QString dbPath, Clock &clock) : m_db(std::move(dbPath)), m_clock(clock)
{
    m_databaseThread.setMaxThreadCount(1);
}

QCoro::Task<> CrossStoreConnection::lock()
{
    (void)co_await m_permit.wait();
}

double CrossStoreConnection::nowSeconds() const
{
    return double(m_clock.now().toMSecsSinceEpoch()) / 1000.0;
}

QCoro::Task<> CrossStoreConnection::yieldToFirstPaint()
{
    co_await yieldToManagementFirstPaint(m_clock, kChunkYieldCapMs);
}

QSet<QString> CrossStoreConnection::readIDs(const char *sql, const QString &path)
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

} // namespace rc
