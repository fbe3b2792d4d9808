#pragma once

#include "model/EventGroup.h"
#include "model/FCPMediaFile.h"
#include "model/Page3MediaDisplayItem.h"
#include "model/Page3MediaTypeFilter.h"
#include "model/SymlinkVisibilityFilter.h"
#include "model/VolumeGroup.h"

#include <QList>
#include <QSet>
#include <QString>

namespace rc {

// The filters and groupings in force on page 3 with the files that pass them
// and the rows to draw. In memory only; no equality.
struct Page3DisplaySnapshot {
    Page3MediaTypeFilter mediaTypeFilter = Page3MediaTypeFilter::all;
    SymlinkVisibilityFilter symlinkFilter = SymlinkVisibilityFilter::all;
    bool showEventGrouping = false;
    bool showVolumeGrouping = true;
    QSet<QString> collapsedEvents;
    QSet<QString> collapsedVolumes;
    // Every file entry shares the library's record (Page3FileRef).
    QList<Page3FileRef> flatFiles;
    QList<DisplayEventGroup> groupedFiles;
    QList<VolumeGroup> volumeGroups;
    QList<VolumeEventGroup> volumeEventGroups;
    QList<Page3MediaDisplayItem> displayItems;

    // What page 3 shows before any library is loaded; made once, thread-safely.
    static const Page3DisplaySnapshot &empty();
};

} // namespace rc
