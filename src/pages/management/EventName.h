#pragma once

#include "model/FCPMediaFile.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace rc {

// The event a media file belongs to, first rule that applies:
// 1. the first piece of its path ending in ".fcpevent" (that suffix removed
//    wherever it occurs: "Day 1.fcpevent" gives "Day 1");
// 2. its missing reference's event database path (a file inside the event's
//    folder): the event map's name for exactly that path, else for the folder
//    holding it, else that folder's first ".fcpevent" piece, else the
//    folder's own name (none for the bundle itself);
// 3. the name of the first event path (longest first) that is a plain text
//    prefix of its path; deliberately no check that the prefix ends at a "/",
//    so /L/E-extra.mov belongs to /L/E (page 3 shows it so);
// 4. `unknownLabel`.
// The suffix test is case-sensitive. Pure; shared by pages 1 and 3.
QString eventName(const FCPMediaFile &file, const QHash<QString, QString> &eventPathMap,
                  const QStringList &sortedEventPaths, const QString &unknownLabel);

// The event folder paths of the map, longest first (by characters).
QStringList eventPathsLongestFirst(const QHash<QString, QString> &eventPathMap);

} // namespace rc
