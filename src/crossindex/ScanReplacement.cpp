#include "crossindex/ScanReplacement.h"

#include "crossindex/CrossStoreConnection.h"
#include "crossindex/SqliteTransaction.h"

#include <algorithm>
#include <memory>

#include <qcoro/qcorofuture.h>

namespace rc {

namespace {

QString sqlText(const char *text)
{
    return QString::fromUtf8(text);
}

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

ScanReplacement::ScanReplacement(CrossStoreConnection &connection) : m_connection(connection) {}

QString ScanReplacement::edgeInsertSQL(const ScanSide &side, const ScanSide::EdgeRule &rule, const QString &p)
{
    return QStringLiteral("    INSERT OR IGNORE INTO cross_asset_match_edge (ref_stable_id, asset_row_id, match_kind, detected_at)\n"
                          "    SELECT r.ref_stable_id, a.asset_row_id, '")
           + sqlText(rule.kind) + QStringLiteral("', ?\n      FROM ") + sqlText(side.from)
           + QStringLiteral("\n      JOIN ") + sqlText(side.join) + QStringLiteral(" ON ") + sqlText(rule.joinOn)
           + QStringLiteral("\n     WHERE ") + sqlText(side.keyColumn) + QStringLiteral(" IN (") + p
           + QStringLiteral(")\n       AND ") + sqlText(rule.condition);
}

QString ScanReplacement::candidateInsertSQL(const ScanSide &side, const QString &p)
{
    return QStringLiteral("    INSERT OR IGNORE INTO cross_relink_candidate_edge (ref_stable_id, asset_row_id, candidate_kind, confidence, detected_at)\n"
                          "    SELECT r.ref_stable_id, a.asset_row_id, 'nameSize', 60, ?\n      FROM ")
           + sqlText(side.from) + QStringLiteral("\n      JOIN ") + sqlText(side.join)
           + QStringLiteral("\n        ON ") + sqlText(side.nameSizeOn)
           + QStringLiteral("\n       AND r.size_bytes > 0\n"
                            "       AND a.size_bytes > 0\n"
                            "     WHERE ")
           + sqlText(side.keyColumn) + QStringLiteral(" IN (") + p
           + QStringLiteral(")\n"
                            "       AND NOT EXISTS (\n"
                            "            SELECT 1 FROM cross_asset_match_edge e\n"
                            "             WHERE e.ref_stable_id = r.ref_stable_id AND e.asset_row_id = a.asset_row_id\n"
                            "       )");
}

QCoro::Task<bool> ScanReplacement::replaceScan(const ScanSide &side, const char *scanUpsert,
                                               QList<SqliteValue> scanRow, QString path, double now,
                                               QSet<QString> existing, QSet<QString> incoming, UpsertStep upsertRows)
{
    const QStringList stale = (existing - incoming).values();
    // The transaction lives across the chunk waits; the store's permit keeps
    // every other statement out of it meanwhile. It begins, commits and
    // rolls back on the database thread, and whatever way the steps end, it
    // has ended there before the operation returns.
    std::unique_ptr<SqliteTransaction> transaction;
    QFuture<bool> beginning = m_connection.onDatabaseThread([&] {
        transaction = std::make_unique<SqliteTransaction>(m_connection.db().connection());
        return transaction->began() && m_connection.db().execute(sqlText(scanUpsert), scanRow);
    });
    const bool began = co_await beginning;
    bool committed = false;
    if (began) {
        const bool replaced = co_await replaceRows(side, stale, std::move(incoming), upsertRows);
        committed = replaced;
    }
    QFuture<bool> ending = m_connection.onDatabaseThread([&, committed] {
        const bool done = committed && rebuildSummary(side, path, now) && transaction->commit();
        transaction.reset(); // rolls back what did not commit
        return done;
    });
    co_return co_await ending;
}

QCoro::Task<bool> ScanReplacement::replaceRows(const ScanSide &side, QStringList stale, QSet<QString> incoming,
                                               const UpsertStep &upsertRows)
{
    // Each result named before it is tested: GCC 12 mishandles a co_await
    // inside a condition or a larger expression.
    const Result deleted = co_await deleteRows(side, std::move(stale));
    if (!deleted)
        co_return false;
    const Result upserted = co_await upsertRows();
    if (!upserted)
        co_return false;
    const QStringList ids = incoming.values();
    const Result rebuilt = co_await rebuildEdges(side, ids);
    co_return rebuilt.has_value();
}

QCoro::Task<ScanReplacement::Result> ScanReplacement::forEachIdChunk(QStringList ids, ChunkBody body)
{
    // The ids are hashes, spread over the whole key space. In sorted order
    // each chunk covers one narrow key range, so the indexes keyed by them
    // (the rows' primary key, the edges') are walked once from end to end
    // instead of being touched all over by every chunk: several times fewer
    // pages to read and write back in a large file.
    QFuture<void> sorting = m_connection.onDatabaseThread([&ids] { std::sort(ids.begin(), ids.end()); });
    co_await sorting;
    for (qsizetype start = 0; start < ids.size(); start += kChunkSize) {
        co_await m_connection.yieldToFirstPaint();
        QFuture<Result> running = m_connection.onDatabaseThread([&, start] {
            const qsizetype count = std::min(kChunkSize, ids.size() - start);
            QList<SqliteValue> chunk;
            chunk.reserve(count);
            for (qsizetype i = start; i < start + count; ++i)
                chunk.append(ids[i]);
            return body(chunk, sqlPlaceholders(count));
        });
        const Result done = co_await running;
        if (!done)
            co_return done;
    }
    co_return Result{};
}

QCoro::Task<ScanReplacement::Result> ScanReplacement::upsertInBatches(qsizetype rowCount, const char *head,
                                                                      const char *tail, qsizetype columns,
                                                                      RowBinder bindRow)
{
    QList<SqliteValue> parameters;
    for (qsizetype start = 0; start < rowCount; start += kRowBatch) {
        co_await m_connection.yieldToFirstPaint();
        QFuture<Result> running = m_connection.onDatabaseThread([&, start] {
            const qsizetype count = std::min(kRowBatch, rowCount - start);
            const QString sql = sqlText(head) + sqlRowGroups(count, columns) + sqlText(tail);
            parameters.clear();
            parameters.reserve(count * columns);
            for (qsizetype i = start; i < start + count; ++i)
                bindRow(i, parameters);
            return m_connection.db().execute(sql, parameters);
        });
        const Result done = co_await running;
        if (!done)
            co_return done;
    }
    co_return Result{};
}

QCoro::Task<ScanReplacement::Result> ScanReplacement::deleteRows(const ScanSide &side, QStringList ids)
{
    const QString head = QStringLiteral("DELETE FROM ") + sqlText(side.rowTable) + QStringLiteral(" WHERE ")
                         + sqlText(side.key) + QStringLiteral(" IN (");
    co_return co_await forEachIdChunk(std::move(ids), [this, &head](const QList<SqliteValue> &chunk, const QString &p) {
        return m_connection.db().execute(head + p + QLatin1Char(')'), chunk);
    });
}

QCoro::Task<ScanReplacement::Result> ScanReplacement::rebuildEdges(const ScanSide &side, QStringList ids)
{
    const double detectedAt = m_connection.nowSeconds();
    const QString key = sqlText(side.key);
    co_return co_await forEachIdChunk(std::move(ids), [&](const QList<SqliteValue> &chunk, const QString &p) {
        const QList<SqliteValue> timed = QList<SqliteValue>{detectedAt} + chunk;
        // The first insert to meet a pair wins, which makes the kinds rank
        // symlinkTarget, exactPath, stableKey.
        const std::pair<QString, const QList<SqliteValue> *> statements[] = {
            {QStringLiteral("DELETE FROM cross_asset_match_edge WHERE ") + key + QStringLiteral(" IN (") + p
                 + QLatin1Char(')'),
             &chunk},
            {QStringLiteral("DELETE FROM cross_relink_candidate_edge WHERE ") + key + QStringLiteral(" IN (") + p
                 + QLatin1Char(')'),
             &chunk},
            {edgeInsertSQL(side, side.edges[0], p), &timed},
            {edgeInsertSQL(side, side.edges[1], p), &timed},
            {edgeInsertSQL(side, side.edges[2], p), &timed},
            {candidateInsertSQL(side, p), &timed},
        };
        for (const auto &[sql, parameters] : statements) {
            if (Result done = m_connection.db().execute(sql, *parameters); !done)
                return done;
        }
        return Result{};
    });
}

ScanReplacement::Result ScanReplacement::rebuildSummary(const ScanSide &side, const QString &path, double time)
{
    DatabaseActor &db = m_connection.db();
    if (Result done = db.execute(QStringLiteral("DELETE FROM cross_folder_match_summary WHERE ")
                                     + sqlText(side.summaryColumn) + QStringLiteral(" = ?"),
                                 {path});
        !done)
        return done;
    return db.execute(
        QStringLiteral("    INSERT INTO cross_folder_match_summary (folder_path, library_path, matched_count, last_match_at)\n"
                       "    SELECT ")
            + sqlText(side.summarySelect)
            + QStringLiteral(", COUNT(*), ?\n"
                             "      FROM cross_asset_match_edge e\n"
                             "      JOIN cross_library_asset_ref r ON r.ref_stable_id = e.ref_stable_id\n"
                             "      JOIN cross_media_asset a       ON a.asset_row_id  = e.asset_row_id\n"
                             "     WHERE ")
            + sqlText(side.summaryWhere) + QStringLiteral(" = ?\n     GROUP BY ") + sqlText(side.summaryGroupBy),
        {path, time, path});
}

} // namespace rc
