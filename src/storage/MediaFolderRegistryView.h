#pragma once

#include "model/MediaFolder.h"
#include "storage/SubfolderAnalysisSummary.h"

#include <QList>

namespace rc {

// What the stores read of the media folder registry, which lives above them
// and installs itself at start-up; until then there are no folders. Read on
// the main thread.
class MediaFolderRegistryView
{
public:
    virtual ~MediaFolderRegistryView() = default;

    // The registered folders, in registration order.
    virtual QList<MediaFolder> folders() const = 0;
    virtual SubfolderAnalysisSummary subfolderAnalysisSummary() const = 0;
};

// The installed registry, or nullptr. The installer keeps it alive until it
// installs nullptr again.
MediaFolderRegistryView *mediaFolderRegistryView();
void installMediaFolderRegistryView(MediaFolderRegistryView *view);

} // namespace rc
