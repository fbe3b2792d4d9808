#include "linkstatus/TargetVolumeSelection.h"

#include "linkstatus/LinkStatusPaths.h"
#include "relink/RelinkVolumes.h"

namespace rc {

bool isUsableLocation(const FileLocation &location, const QHash<QString, bool> &existence)
{
    return !location.volumeName.isEmpty() && location.isAvailable
           && existence.value(normalizedLocationPath(location.absolutePath), true);
}

int firstUsableCopyOn(const LinkStatusEntry &row, const QString &volume, const QHash<QString, bool> &existence,
                      const QSet<QString> &differing)
{
    for (qsizetype i = 0; i < row.allLocations.size(); ++i) {
        const FileLocation &location = row.allLocations[i];
        if (location.volumeName == volume && isUsableLocation(location, existence)
            && !differing.contains(normalizedLocationPath(location.absolutePath)))
            return int(i);
    }
    return -1;
}

void pickVolume(QList<LinkStatusEntry> &rows, const QSet<QUuid> &ids, const QString &volume,
                const QHash<QString, bool> &existence, const QSet<QString> &differing)
{
    for (LinkStatusEntry &row : rows) {
        if (!ids.contains(row.id))
            continue;
        if (const int index = firstUsableCopyOn(row, volume, existence, differing); index >= 0)
            row.selectedLocationIndex = index;
    }
}

bool resetChoices(QList<LinkStatusEntry> &rows, const QString &searchText, bool originals)
{
    const QString trimmed = trimmedSearchText(searchText);
    bool changed = false;
    for (LinkStatusEntry &row : rows) {
        if (row.isOriginal != originals || !matchesSearch(row.file.name, trimmed)
            || row.selectedLocationIndex == row.currentLocationIndex)
            continue;
        row.selectedLocationIndex = row.currentLocationIndex;
        changed = true;
    }
    return changed;
}

QSet<QUuid> visibleIds(const QList<LinkStatusEntry> &rows, const QString &searchText)
{
    const QString trimmed = trimmedSearchText(searchText);
    QSet<QUuid> ids;
    for (const LinkStatusEntry &row : rows) {
        if (matchesSearch(row.file.name, trimmed))
            ids.insert(row.id);
    }
    return ids;
}

} // namespace rc
