#include "managemedia/LocationRowText.h"

#include "managemedia/ManageMediaRules.h"

#include "core/Localizable.h"
#include "model/FileSizeFormat.h"
#include "model/VolumeNames.h"
#include "preview/AttributeMatchBadge.h"
#include "relink/LinkStatusLists.h"
#include "relink/RelinkVolumes.h"
#include "ui/FileIcons.h"
#include "ui/LibraryGlyph.h"
#include "ui/LibraryLabels.h"
#include "ui/ShellColors.h"
#include "ui/StatusCapsule.h"
#include "ui/SymbolIcons.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace rc::managemedia {

LocationRowText makeLocationRowText(const LinkStatusEntry &entry)
{
    LocationRowText text;
    for (const FileLocation &location : entry.allLocations) {
        LocationText place;
        place.raw = location.absolutePath;
        place.normalized = standardizedForRows(location.absolutePath);
        place.text = displayedVolumeName(location.volumeName) + u'/' + relativeFolderPath(location.absolutePath);
        if (entry.isOriginal)
            place.text += entry.file.name;
        text.locations.append(place);
    }
    if (!entry.isOriginal) {
        if (!entry.cachedRelativePath.isEmpty())
            text.placeLine =
                QStringLiteral("→ ") + displayedVolumeName(entry.currentVolumeName) + u'/' + entry.cachedRelativePath;
        if (entry.resolvedSizeBytes >= 1)
            text.sizeLine = sizeBytesText(entry.cachedSizeString, entry.resolvedSizeBytes, QLocale());
    }
    return text;
}

} // namespace rc::managemedia
