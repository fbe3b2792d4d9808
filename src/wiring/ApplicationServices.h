#pragma once

#include "fileops/MediaDeletionService.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace rc {

// Puts the process's real services behind every seam the subsystems were
// built with: the registry's scanning, analysis, usage and metadata hooks,
// the usage state's and the self-healing's neighbours, the bootstrap's usage
// steps, the deletion's usage check and readiness gate, the duplicate
// tracker's hooks of the file operations, the snapshot removals of a library
// that is forgotten, and the relink's media index warmed after each
// accessibility refresh. Main thread, once, at start-up, before the
// bootstrap starts; later calls do nothing. Reads no file and starts nothing.
void installApplicationServices();

// The process's deletion services: its usage check, readiness gate,
// preferences, library store and page 3 sync once installApplicationServices()
// has run, and the window's prompts once installApplicationAlerts() has; until
// then none (nothing may be deleted). Main thread.
MediaDeletionService::Services &applicationDeletionServices();

// The volume filter's answer: a mount point in the volumes folder, or one a
// registered media folder, a library folder or a page-3 destination lies
// on. Main thread.
bool isProgramVolume(const QString &mountPoint);

// Where the filter finds page 3's destination folders (their resolved and
// last known paths); the last one given stands, an empty one: none. Main
// thread.
void setDestinationFolderSource(std::function<QStringList()> source);

} // namespace rc
