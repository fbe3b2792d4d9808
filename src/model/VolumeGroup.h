#pragma once

#include "model/FCPMediaFile.h"
#include "model/Page3FileRef.h"

#include <QList>
#include <QString>

namespace rc {

// The media of one editor event as page 3 shows it: EventGroup's members,
// with the library's records shared (EventGroup is the stored form); in
// memory only.
struct DisplayEventGroup {
    QString id;
    QString eventName;
    QList<Page3FileRef> files;
};

// The media of one volume on page 3; in memory only.
struct VolumeGroup {
    QString id;
    QString volumeName;
    QList<Page3FileRef> files;
};

// The media of one volume, grouped by event; identified by id; in memory only.
struct VolumeEventGroup {
    QString id;
    QString volumeName;
    QList<DisplayEventGroup> eventGroups;
};

} // namespace rc
