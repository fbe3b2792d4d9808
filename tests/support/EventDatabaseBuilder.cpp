#include "support/EventDatabaseBuilder.h"

#include "support/KeyedArchiveWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace rc::test {

using platform::ArchivedValue;

EventMediaRep EventMediaRep::clip(const QString &name, qint64 size, const QString &md5)
{
    EventMediaRep rep;
    rep.md5Seed = md5.isEmpty() ? QStringLiteral("md5-") + name : md5;
    rep.projectRelativePath = QStringLiteral("Original Media/") + name;
    rep.fileName = name;
    rep.sizeBytes = size;
    return rep;
}

ArchivedValue EventMediaRep::dictionary() const
{
    QList<std::pair<QString, ArchivedValue>> metadata;
    auto put = [&metadata](const QString &key, const ArchivedValue &value) {
        for (auto &[existing, old] : metadata) {
            if (existing == key) {
                old = value;
                return;
            }
        }
        metadata.append({key, value});
    };
    if (fileName)
        put(QStringLiteral("kMDItemFSName"), ArchivedValue::fromString(*fileName));
    if (sizeBytes)
        put(QStringLiteral("kMDItemFSSize"), ArchivedValue::fromInteger(*sizeBytes));
    if (modified)
        put(QStringLiteral("kMDItemContentModificationDate"), ArchivedValue::fromDate(*modified));
    if (durationSeconds)
        put(QStringLiteral("kMDItemDurationSeconds"), ArchivedValue::fromReal(*durationSeconds));
    for (const auto &[key, value] : extraMetadata)
        put(key, value);

    QList<std::pair<QString, ArchivedValue>> root;
    if (md5Seed)
        root.append({QStringLiteral("md5Seed"), ArchivedValue::fromString(*md5Seed)});
    if (projectRelativePath)
        root.append({QStringLiteral("projectRelativePath"), ArchivedValue::fromString(*projectRelativePath)});
    if (withMetadata)
        root.append({QStringLiteral("metadata"), ArchivedValue::fromStringKeyed(metadata)});
    return ArchivedValue::fromStringKeyed(root);
}

EventDatabaseBuilder &EventDatabaseBuilder::add(const EventMediaRep &rep)
{
    m_reps.append(rep);
    return *this;
}

EventDatabaseBuilder &EventDatabaseBuilder::addDanglingCollectionRow(const QString &type)
{
    m_danglingTypes.append(type);
    return *this;
}

namespace {

struct Db {
    sqlite3 *handle = nullptr;
    ~Db() { sqlite3_close_v2(handle); }
};

bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

bool EventDatabaseBuilder::write(const QString &databasePath) const
{
    QDir().mkpath(QFileInfo(databasePath).absolutePath());
    QFile::remove(databasePath);
    Db db;
    if (sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db.handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK)
        return false;
    // A fixture needs no durability; syncing every file made tests slow.
    if (!exec(db.handle, "PRAGMA synchronous = OFF")
        || !exec(db.handle, "CREATE TABLE ZCOLLECTION (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, ZTYPE VARCHAR, "
                         "ZMETADATA INTEGER)")
        || !exec(db.handle, "CREATE TABLE ZCOLLECTIONMD (Z_PK INTEGER PRIMARY KEY, ZDICTIONARYDATA BLOB)")
        || !exec(db.handle, "BEGIN"))
        return false;

    sqlite3_stmt *metadataRow = nullptr;
    sqlite3_stmt *collectionRow = nullptr;
    sqlite3_prepare_v2(db.handle, "INSERT INTO ZCOLLECTIONMD (Z_PK, ZDICTIONARYDATA) VALUES (?1, ?2)", -1,
                       &metadataRow, nullptr);
    sqlite3_prepare_v2(db.handle, "INSERT INTO ZCOLLECTION (Z_ENT, ZTYPE, ZMETADATA) VALUES (1, ?1, ?2)", -1,
                       &collectionRow, nullptr);
    bool ok = metadataRow && collectionRow;

    // Metadata keys deliberately differ from the collection keys, so a join on
    // the wrong column finds nothing.
    qint64 metadataKey = 100;
    for (const EventMediaRep &rep : m_reps) {
        if (!ok)
            break;
        ++metadataKey;
        const QByteArray blob = rep.rawDictionaryData ? *rep.rawDictionaryData
                                                      : KeyedArchiveWriter::archive(rep.dictionary());
        sqlite3_bind_int64(metadataRow, 1, metadataKey);
        if (rep.nullDictionaryData)
            sqlite3_bind_null(metadataRow, 2);
        else
            sqlite3_bind_blob(metadataRow, 2, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(metadataRow) == SQLITE_DONE;
        sqlite3_reset(metadataRow);

        const QByteArray type = rep.type.toUtf8();
        sqlite3_bind_text(collectionRow, 1, type.constData(), int(type.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(collectionRow, 2, metadataKey);
        ok = ok && sqlite3_step(collectionRow) == SQLITE_DONE;
        sqlite3_reset(collectionRow);
    }
    for (const QString &type : m_danglingTypes) {
        if (!ok)
            break;
        const QByteArray text = type.toUtf8();
        sqlite3_bind_text(collectionRow, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(collectionRow, 2, 999999);
        ok = sqlite3_step(collectionRow) == SQLITE_DONE;
        sqlite3_reset(collectionRow);
    }
    sqlite3_finalize(metadataRow);
    sqlite3_finalize(collectionRow);
    return ok && exec(db.handle, "COMMIT");
}

bool EventDatabaseBuilder::writeInto(const QString &eventFolder) const
{
    return write(eventFolder + QStringLiteral("/CurrentVersion.fcpevent"));
}

} // namespace rc::test
