#include "managemedia/BrokenRowText.h"

#include "managemedia/ListRowDrawing.h"
#include "core/Localizable.h"
#include "model/UiText.h"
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

BrokenRowText makeBrokenRowText(const RelinkEntry &entry)
{
    BrokenRowText text;
    if (!entry.cachedFormattedPath.isEmpty())
        text.pathLine = UiText::format(QStringLiteral("→ %@"), {entry.cachedFormattedPath});
    if (entry.displaySizeBytes >= 1)
        text.sizeText = sizeBytesText(formatFileSize(entry.displaySizeBytes), entry.displaySizeBytes, QLocale());
    text.modDateText = dateText(entry.brokenFile.modificationDate);
    if (entry.displayDurationSeconds && *entry.displayDurationSeconds > 0)
        text.durationText = localized(QStringLiteral("attr_duration_label")) + u' '
                            + formatPlaybackTime(*entry.displayDurationSeconds);
    for (const AlternativeCandidate &candidate : entry.alternatives) {
        CandidateText c;
        c.fileName = candidate.path.section(u'/', -1);
        c.placeLine =
            QStringLiteral("→ ") + displayedVolumeName(candidate.volumeName) + u'/' + relativeFolderPath(candidate.path);
        c.normalized = standardizedForRows(candidate.path);
        c.modDateText = dateText(candidate.modificationDate);
        text.candidates.append(c);
    }
    return text;
}

} // namespace rc::managemedia
