#pragma once

#include "model/EventGroup.h"
#include "model/FCPMediaFile.h"

#include <QList>
#include <QString>

namespace rc {

// The media of one volume on page 3; in memory only.
struct VolumeGroup {
    QString id;
    QString volumeName;
    QList<FCPMediaFile> files;
};

// The media of one volume, grouped by event; identified by id; in memory only.
struct VolumeEventGroup {
    QString id;
    QString volumeName;
    QList<EventGroup> eventGroups;
};

} // namespace rc
