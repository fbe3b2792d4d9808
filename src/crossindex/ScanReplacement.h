#pragma once

#include "crossindex/DatabaseError.h"
#include "crossindex/SqliteValue.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>

namespace rc {

class CrossStoreConnection;

// What tells the library half from the folder half in the statements both
// halves of the cross database run: the table whose ids drive the statement
// (also the edge tables' column of that id) and the join texts.
struct ScanSide {
    struct EdgeRule {
        const char *kind;
        const char *joinOn;
        const char *condition;
    };
    const char *rowTable;       // "cross_library_asset_ref"
    const char *key;            // "ref_stable_id"
    const char *from;           // "cross_library_asset_ref r"
    const char *join;           // "cross_media_asset a"
    const char *keyColumn;      // "r.ref_stable_id"
    EdgeRule edges[3];          // in the order that makes their precedence
    const char *nameSizeOn;     // the candidates' join condition
    const char *summaryColumn;  // "library_path": this half's path in the summary
    const char *summarySelect;  // "a.root_folder_path, ?"
    const char *summaryWhere;   // "r.library_path"
    const char *summaryGroupBy; // "a.root_folder_path"
};

// The transaction that replaces everything the cross database knows of one
// library or folder, either half: scan row, stale rows out, rows in, their
// match edges and the folders' summary, the ids a chunk at a time with a
// way given to page 3's first paint before each. Runs under the caller's
// permit of the connection.
class ScanReplacement
{
public:
    using Result = std::expected<void, DatabaseError>;
    using UpsertStep = std::function<QCoro::Task<Result>()>;
    // Appends the `columns` parameters of row i.
    using RowBinder = std::function<void(qsizetype row, QList<SqliteValue> &parameters)>;

    static constexpr qsizetype kChunkSize = 256; // ids in one IN list
    static constexpr qsizetype kRowBatch = 64;   // rows in one INSERT

    explicit ScanReplacement(CrossStoreConnection &connection);

    // True when it committed; false leaves the rows as they were.
    QCoro::Task<bool> replaceScan(const ScanSide &side, const char *scanUpsert, QList<SqliteValue> scanRow,
                                  QString path, double now, QSet<QString> existing, QSet<QString> incoming,
                                  UpsertStep upsertRows);
    // `rowCount` rows in INSERTs of kRowBatch rows: `head`, the row groups,
    // `tail`.
    QCoro::Task<Result> upsertInBatches(qsizetype rowCount, const char *head, const char *tail, qsizetype columns,
                                        RowBinder bindRow);

private:
    // Its stale rows out, its rows in, their edges rebuilt; false at the
    // first failure.
    QCoro::Task<bool> replaceRows(const ScanSide &side, QStringList stale, QSet<QString> incoming,
                                  const UpsertStep &upsertRows);
    QCoro::Task<Result> deleteRows(const ScanSide &side, QStringList ids);
    QCoro::Task<Result> rebuildEdges(const ScanSide &side, QStringList ids);
    Result rebuildSummary(const ScanSide &side, const QString &path, double time);
    static QString edgeInsertSQL(const ScanSide &side, const ScanSide::EdgeRule &rule, const QString &placeholders);
    static QString candidateInsertSQL(const ScanSide &side, const QString &placeholders);

    // Calls body for each chunk of at most kChunkSize ids with the chunk's
    // placeholder list, giving way before each; stops at the first failure.
    using ChunkBody = std::function<Result(const QList<SqliteValue> &ids, const QString &placeholders)>;
    QCoro::Task<Result> forEachIdChunk(QStringList ids, ChunkBody body);

    CrossStoreConnection &m_connection;
};

// "?,?,?" for n ids.
QString sqlPlaceholders(qsizetype count);
// m groups "(?,...,?)" of k marks, joined by ",".
QString sqlRowGroups(qsizetype rows, qsizetype columns);

} // namespace rc
