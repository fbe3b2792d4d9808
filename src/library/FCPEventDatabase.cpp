#include "library/FCPEventDatabase.h"

#include "library/EventPathText.h"
#include "library/LibraryBundleLayout.h"
#include "platform/DirectoryWalker.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <climits>

namespace rc::FCPMissingReferenceParser {

using platform::ArchivedValue;

namespace {
std::atomic<qint64> g_busyTimeoutMs{kDefaultBusyTimeout.count()};
} // namespace

void setBusyTimeout(std::chrono::milliseconds timeout)
{
    g_busyTimeoutMs.store(std::max<qint64>(0, timeout.count()));
}

std::chrono::milliseconds busyTimeout()
{
    return std::chrono::milliseconds(g_busyTimeoutMs.load());
}

// ---- Finding and fingerprinting ---------------------------------------------

QStringList eventDatabaseURLs(const QString &bundlePath)
{
    platform::WalkOptions options;
    options.skipHidden = true;
    // The editor's own packages (and any a user made) are entered: a database
    // may sit below one.
    options.skipPackageContents = false;
    options.wantStat = false;

    QStringList found;
    platform::walkDirectory(bundlePath, options, [&](const platform::DirEntry &entry) {
        if (entry.isDirectory() || entry.name != bundle::kEventDatabase)
            return platform::WalkAction::proceed;
        const QString parent = entry.path.left(entry.path.size() - entry.name.size() - 1);
        if (pathExtension(parent).toLower() != QLatin1String("fcpproject"))
            found.append(entry.path);
        return platform::WalkAction::proceed;
    });
    std::sort(found.begin(), found.end());
    return found;
}

QString databaseSignature(const QString &databasePath)
{
    const QFileInfo info(databasePath);
    qint64 seconds = 0;
    qint64 size = 0;
    if (info.exists()) {
        const QDateTime modified = info.lastModified();
        if (modified.isValid())
            seconds = modified.toMSecsSinceEpoch() / 1000; // toward zero, also before 1970
        size = info.size();
    }
    return databasePath + u'|' + QString::number(seconds) + u'|' + QString::number(size);
}

QString eventFingerprint(const QStringList &databasePaths)
{
    QStringList signatures;
    signatures.reserve(databasePaths.size());
    for (const QString &path : databasePaths)
        signatures.append(databaseSignature(path));
    return signatures.join(u';');
}

// ---- Reading one database ---------------------------------------------------

namespace {

EventDatabaseError::Kind kindOf(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return EventDatabaseError::Kind::busy;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return EventDatabaseError::Kind::cannotOpen;
    default:
        return EventDatabaseError::Kind::unreadable;
    }
}

EventDatabaseError failure(sqlite3 *db, int code, const QString &path)
{
    const char *message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return EventDatabaseError{kindOf(code), path, QString::fromUtf8(message ? message : "")};
}

// A read-only connection of its own, closed on every way out.
struct Connection {
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

struct Statement {
    sqlite3_stmt *statement = nullptr;
    ~Statement() { sqlite3_finalize(statement); }
};

const ArchivedValue *entry(const ArchivedDictionary &dictionary, const char *key)
{
    const auto it = dictionary.constFind(QString::fromLatin1(key));
    return it == dictionary.cend() ? nullptr : &*it;
}

// The first key when its value is of the wanted kind, else the second.
template<typename Read>
auto firstOfKind(const ArchivedDictionary &metadata, const char *first, const char *second, Read read)
    -> decltype(read(nullptr))
{
    if (auto value = read(entry(metadata, first)))
        return value;
    return read(entry(metadata, second));
}

// The first key as soon as it is present, whatever its value; the second only
// when the first is missing.
template<typename Read>
auto firstPresent(const ArchivedDictionary &metadata, const char *first, const char *second, Read read)
    -> decltype(read(nullptr))
{
    if (const ArchivedValue *value = entry(metadata, first))
        return read(value);
    return read(entry(metadata, second));
}

std::optional<QString> asText(const ArchivedValue *value)
{
    return value ? value->toString() : std::nullopt;
}

std::optional<QDateTime> asDate(const ArchivedValue *value)
{
    return value ? value->toDate() : std::nullopt;
}

} // namespace

ParsedMediaRep mediaRepFromDictionary(qint32 metadataID, const ArchivedDictionary &dictionary)
{
    ParsedMediaRep rep;
    rep.metadataID = metadataID;
    rep.mediaIdentifier = asText(entry(dictionary, "md5Seed"));
    rep.projectRelativePath = asText(entry(dictionary, "projectRelativePath"));

    const ArchivedValue *metadataValue = entry(dictionary, "metadata");
    const std::optional<ArchivedDictionary> metadata =
        metadataValue ? textKeyedDictionary(*metadataValue) : std::nullopt;
    if (!metadata)
        return rep;

    rep.fileName = firstOfKind(*metadata, "kMDItemFSName", "com.apple.proapps.clipFileName", asText);
    rep.fileSizeBytes = firstPresent(*metadata, "kMDItemFSSize", "com.apple.proapps.dataSize", int64Value);
    rep.modificationDate =
        firstOfKind(*metadata, "kMDItemContentModificationDate", "kMDItemFSContentChangeDate", asDate);
    rep.durationSeconds = doubleValue(entry(*metadata, "kMDItemDurationSeconds"));
    rep.codecHint = stringValue(entry(*metadata, "kMDItemCodecs"));
    rep.sampleRate = doubleValue(entry(*metadata, "com.apple.proapps.sampleRate"));
    rep.channelCount =
        firstPresent(*metadata, "com.apple.proapps.numberOfAudioChannels", "kMDItemAudioChannelCount", intValue);
    return rep;
}

std::expected<QList<ParsedMediaRep>, EventDatabaseError> parseMediaReps(const QString &databasePath)
{
    Connection connection;
    // Read-only and never created: a database that is not there is an error,
    // not a new empty file in the editor's library.
    const int opened = sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &connection.db,
                                       SQLITE_OPEN_READONLY, nullptr);
    if (opened != SQLITE_OK)
        return std::unexpected(failure(connection.db, opened, databasePath));
    // The editor (or a Mac sharing the library) may be writing; wait a while
    // for its lock rather than failing at once.
    sqlite3_busy_timeout(connection.db, int(std::min<qint64>(busyTimeout().count(), INT_MAX)));

    static const char *const sql = "SELECT c.ZTYPE, c.ZMETADATA, m.ZDICTIONARYDATA\n"
                                   "FROM ZCOLLECTION c\n"
                                   "JOIN ZCOLLECTIONMD m ON c.ZMETADATA = m.Z_PK\n"
                                   "WHERE c.ZTYPE = ?1";
    static const QByteArray mediaRepType = QByteArrayLiteral("FFMediaRep");

    Statement statement;
    const int prepared = sqlite3_prepare_v2(connection.db, sql, -1, &statement.statement, nullptr);
    if (prepared != SQLITE_OK)
        return std::unexpected(failure(connection.db, prepared, databasePath));
    sqlite3_bind_text(statement.statement, 1, mediaRepType.constData(), int(mediaRepType.size()), SQLITE_STATIC);

    QList<ParsedMediaRep> reps;
    for (;;) {
        const int step = sqlite3_step(statement.statement);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW)
            return std::unexpected(failure(connection.db, step, databasePath));

        const auto *type = reinterpret_cast<const char *>(sqlite3_column_text(statement.statement, 0));
        if (!type || mediaRepType != type)
            continue;
        const qint32 metadataID = sqlite3_column_int(statement.statement, 1);
        const void *blob = sqlite3_column_blob(statement.statement, 2);
        if (!blob)
            continue;
        const QByteArray bytes(static_cast<const char *>(blob), sqlite3_column_bytes(statement.statement, 2));
        const std::optional<ArchivedDictionary> dictionary = unarchiveDictionary(bytes);
        if (!dictionary)
            continue;
        reps.append(mediaRepFromDictionary(metadataID, *dictionary));
    }
    return reps;
}

} // namespace rc::FCPMissingReferenceParser
