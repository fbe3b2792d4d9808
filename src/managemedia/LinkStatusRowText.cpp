#include "managemedia/LinkStatusRowText.h"

#include "core/Localizable.h"
#include "linkstatus/LinkStatusPaths.h"
#include "model/FileSizeFormat.h"
#include "model/VolumeNames.h"
#include "preview/AttributeMatchBadge.h"
#include "relink/LinkStatusLists.h"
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

LinkStatusRowText makeLinkStatusRowText(const LinkStatusEntry &entry)
{
    LinkStatusRowText text;
    text.state = displayState(entry);
    text.madeFromTarget = entry.currentTargetPath;
    text.madeFromResolution = entry.resolutionState;
    text.madeFromMissingReference = entry.file.isMissingReference;
    if (entry.isOriginal) {
        const std::optional<QString> library = enclosingLibraryURL(entry.file.url);
        text.libraryName = library ? libraryDisplayName(library) : QString();
        text.secondLine = library.value_or(QString());
        text.reveal = entry.file.url;
        return text;
    }
    const QString target = linkTargetPath(entry);
    text.reveal = target;
    if (!entry.file.isMissingReference && entry.resolutionState == LinkResolutionState::unmounted && !target.isEmpty()) {
        text.offline = true;
        text.offlineVolume = volumeNameFromPath(target);
        const QString display = volumePrefixedDisplayPath(target);
        text.offlineRest = display.startsWith(text.offlineVolume) ? display.mid(text.offlineVolume.size()) : display;
        return text;
    }
    text.secondLine = linkCauseText(entry);
    return text;
}

} // namespace rc::managemedia
