#include "monitored/MonitoredFolderOrder.h"

#include "core/FinderOrder.h"
#include "core/JsonCoding.h"
#include "library/EventPathText.h"

#include <QSet>

#include <algorithm>
#include <vector>
#include <limits>

namespace rc {
namespace {

using FCPMissingReferenceParser::lastPathComponent;

// "My.Lib.fcpbundle" -> "My.Lib"; a name that only starts with a dot keeps it.
QString withoutExtension(const QString &name)
{
    const QString extension = FCPMissingReferenceParser::pathExtension(name);
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
}

} // namespace

MonitoredFolderOrder::MonitoredFolderOrder(QHash<QUuid, QStringList> folderLibraries,
                                           QHash<QString, StoredLibraryData> storedRecords,
                                           QHash<QString, Dates> supplementalDates)
    : m_folderLibraries(std::move(folderLibraries)),
      m_storedRecords(std::move(storedRecords)),
      m_supplementalDates(std::move(supplementalDates))
{
}

const QStringList *MonitoredFolderOrder::libraryList(const MonitoredFolder &folder) const
{
    const auto it = m_folderLibraries.constFind(folder.id);
    if (it == m_folderLibraries.cend() || it->isEmpty())
        return nullptr;
    return &*it;
}

std::pair<int, QString> MonitoredFolderOrder::nameSource(const MonitoredFolder &folder) const
{
    if (const QStringList *libraries = libraryList(folder))
        return {1, libraries->first()};
    if (folder.resolvedURL)
        return {2, *folder.resolvedURL};
    return {3, folder.displayName()};
}

QString MonitoredFolderOrder::nameFrom(int kind, const QString &source)
{
    return kind == 3 ? source : withoutExtension(lastPathComponent(source));
}

QString MonitoredFolderOrder::sortName(const MonitoredFolder &folder) const
{
    const auto [kind, source] = nameSource(folder);
    return nameFrom(kind, source);
}

QString MonitoredFolderOrder::sortPath(const MonitoredFolder &folder) const
{
    if (const QStringList *libraries = libraryList(folder))
        return libraries->first();
    return folder.displayPath();
}

std::optional<QDateTime> MonitoredFolderOrder::dateOf(const MonitoredFolder &folder, bool useModificationDate) const
{
    const QString key = sortPath(folder);
    if (const auto record = m_storedRecords.constFind(key); record != m_storedRecords.cend())
        return useModificationDate ? record->info.modificationDate : record->info.creationDate;
    if (const auto dates = m_supplementalDates.constFind(key); dates != m_supplementalDates.cend())
        return useModificationDate ? dates->modificationDate : dates->creationDate;
    return std::nullopt;
}

QList<MonitoredFolder> MonitoredFolderOrder::sorted(QList<MonitoredFolder> folders, LibrarySortField field,
                                                    LibrarySortDirection direction, NameKeyMemo *memo) const
{
    // Every folder's keys once: a comparison of two names through the
    // collator costs what a page of rows does, and the list is sorted again
    // on every change of any folder's state. Ordered as goesBefore orders.
    struct Keyed {
        qsizetype index;
        QCollatorSortKey nameKey;
        QString normalizedName;
        QString idText;
        qint64 time;
    };
    const bool byDate = field != LibrarySortField::name;
    const bool ascending = direction == LibrarySortDirection::ascending;
    const qint64 kDistantPast = std::numeric_limits<qint64>::min();
    std::vector<Keyed> keyed;
    keyed.reserve(folders.size());
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const MonitoredFolder &folder = folders.at(i);
        qint64 time = kDistantPast;
        if (byDate) {
            const auto date = dateOf(folder, field == LibrarySortField::modificationDate);
            if (date && date->isValid())
                time = date->toMSecsSinceEpoch();
        }
        const auto [kind, source] = nameSource(folder);
        if (memo) {
            const auto known = memo->constFind(folder.id);
            if (known != memo->cend() && known->sourceKind == kind && known->source == source) {
                keyed.push_back({i, known->key, known->normalizedName, known->idText, time});
                continue;
            }
        }
        const QString name = nameFrom(kind, source);
        keyed.push_back(
            {i, finderSortKey(name), name.normalized(QString::NormalizationForm_C), json::uuidText(folder.id), time});
        if (memo) {
            const Keyed &made = keyed.back();
            memo->insert(folder.id, NameKeys{kind, source, made.nameKey, made.normalizedName, made.idText});
        }
    }
    // The keys of folders gone are dropped once they outnumber the others.
    if (memo && memo->size() > 2 * folders.size() + 64) {
        QSet<QUuid> current;
        for (const MonitoredFolder &folder : std::as_const(folders))
            current.insert(folder.id);
        memo->removeIf([&current](const auto &entry) { return !current.contains(entry.key()); });
    }
    const auto nameOrder = [](const Keyed &a, const Keyed &b) {
        if (const int order = a.nameKey.compare(b.nameKey); order != 0)
            return order;
        return a.normalizedName == b.normalizedName ? 0 : (a.normalizedName < b.normalizedName ? -1 : 1);
    };
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
        if (byDate && a.time != b.time)
            return ascending ? a.time < b.time : a.time > b.time;
        const int order = nameOrder(a, b);
        if (order != 0)
            return byDate || ascending ? order < 0 : order > 0;
        return a.idText < b.idText;
    });
    QList<MonitoredFolder> ordered;
    ordered.reserve(folders.size());
    for (const Keyed &entry : keyed)
        ordered.append(std::move(folders[entry.index]));
    return ordered;
}

} // namespace rc
