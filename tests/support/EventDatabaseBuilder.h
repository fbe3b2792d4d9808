#pragma once

// Writes an event's "CurrentVersion.fcpevent" as the editor lays it out for
// the parts the reader uses: ZCOLLECTION (Z_PK, ZTYPE, ZMETADATA) joined to
// ZCOLLECTIONMD (Z_PK, ZDICTIONARYDATA, a keyed archive of a dictionary).

#include "platform/KeyedArchive.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace rc::test {

// One media representation. The usual metadata keys are filled from the
// named fields; `extraMetadata` adds or replaces entries by key, so a test can
// put a value of the wrong kind under a key or fill a fallback key.
struct EventMediaRep {
    QString type = QStringLiteral("FFMediaRep");
    std::optional<QString> md5Seed;
    std::optional<QString> projectRelativePath;
    std::optional<QString> fileName;      // "kMDItemFSName"
    std::optional<qint64> sizeBytes;      // "kMDItemFSSize"
    std::optional<QDateTime> modified;    // "kMDItemContentModificationDate"
    std::optional<double> durationSeconds; // "kMDItemDurationSeconds"
    QList<std::pair<QString, platform::ArchivedValue>> extraMetadata;
    bool withMetadata = true;             // false: no "metadata" entry at all
    // Replace the whole archived column: these bytes, or SQL NULL.
    std::optional<QByteArray> rawDictionaryData;
    bool nullDictionaryData = false;

    // A clip under "Original Media/" of its event.
    static EventMediaRep clip(const QString &name, qint64 size, const QString &md5 = {});
    platform::ArchivedValue dictionary() const;
};

class EventDatabaseBuilder
{
public:
    EventDatabaseBuilder &add(const EventMediaRep &rep);
    // A row of ZCOLLECTION whose ZMETADATA names no metadata row.
    EventDatabaseBuilder &addDanglingCollectionRow(const QString &type = QStringLiteral("FFMediaRep"));

    // Creates the file (and its folder) afresh; false on any SQLite failure.
    bool write(const QString &databasePath) const;
    // writes <eventFolder>/CurrentVersion.fcpevent
    bool writeInto(const QString &eventFolder) const;

private:
    QList<EventMediaRep> m_reps;
    QStringList m_danglingTypes;
};

} // namespace rc::test
