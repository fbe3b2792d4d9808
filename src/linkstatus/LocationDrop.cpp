#include "linkstatus/LocationDrop.h"

#include "linkstatus/LinkStatusPaths.h"

namespace rc {

void keepLocations(LinkStatusEntry &row, QList<FileLocation> kept, const QString &normalizedTarget)
{
    row.currentLocationIndex = -1;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (normalizedLocationPath(kept[i].absolutePath) == normalizedTarget) {
            row.currentLocationIndex = int(i);
            break;
        }
    }
    if (row.selectedLocationIndex < 0 || row.selectedLocationIndex >= kept.size()) {
        if (row.isOriginal)
            row.selectedLocationIndex = -1;
        else
            row.selectedLocationIndex = row.currentLocationIndex >= 0 ? row.currentLocationIndex : 0;
    }
    row.allLocations = std::move(kept);
}

} // namespace rc
