#include "pages/management/EventName.h"

#include <QStringView>

#include <algorithm>
#include <optional>

namespace rc {
namespace {

const QString kEventSuffix = QStringLiteral(".fcpevent");

// Rule 1 over one path's pieces.
std::optional<QString> eventPiece(QStringView path)
{
    for (QStringView piece : path.tokenize(u'/', Qt::SkipEmptyParts)) {
        if (piece.endsWith(kEventSuffix))
            return piece.toString().remove(kEventSuffix);
    }
    return std::nullopt;
}

// Rule 2 past the map's exact entry. The database is a file inside its
// event's folder ("Trip/CurrentVersion.fcpevent"): its own name, suffix and
// all, is no event's; the folder holding it is the event.
std::optional<QString> databaseEventName(const QString &database, const QHash<QString, QString> &eventPathMap)
{
    const qsizetype slash = database.lastIndexOf(u'/');
    if (slash <= 0)
        return eventPiece(database);
    const QString folder = database.left(slash);
    if (const auto mapped = eventPathMap.constFind(folder); mapped != eventPathMap.cend())
        return mapped.value();
    if (std::optional<QString> name = eventPiece(folder))
        return name;
    const QString folderName = folder.mid(folder.lastIndexOf(u'/') + 1);
    if (folderName.isEmpty() || folderName.endsWith(QStringLiteral(".fcpbundle")))
        return std::nullopt; // a database at the bundle's top belongs to no event
    return folderName;
}

} // namespace

QString eventName(const FCPMediaFile &file, const QHash<QString, QString> &eventPathMap,
                  const QStringList &sortedEventPaths, const QString &unknownLabel)
{
    if (std::optional<QString> name = eventPiece(file.url))
        return *name;
    if (file.missing().missingReferenceEventDatabasePath && !file.missing().missingReferenceEventDatabasePath->isEmpty()) {
        const QString &database = *file.missing().missingReferenceEventDatabasePath;
        const auto mapped = eventPathMap.constFind(database);
        if (mapped != eventPathMap.cend())
            return mapped.value();
        if (std::optional<QString> name = databaseEventName(database, eventPathMap))
            return *name;
    }
    for (const QString &eventPath : sortedEventPaths) {
        if (file.url.startsWith(eventPath))
            return eventPathMap.value(eventPath);
    }
    return unknownLabel;
}

QStringList eventPathsLongestFirst(const QHash<QString, QString> &eventPathMap)
{
    QStringList paths = eventPathMap.keys();
    // Equal lengths in text order only so that the result does not depend on
    // the hash's order; the rule allows any.
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    return paths;
}

} // namespace rc
