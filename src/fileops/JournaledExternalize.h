#pragma once

#include "fileops/OriginalExternalizer.h"

namespace rc {

// externalizeOriginal under a journal of its own: between the moment the
// original leaves the library and the moment its link stands there, a kill
// leaves the journal, and the next start puts the link to the checked copy
// in place (or the set-aside original back). Refused, with nothing changed,
// when the journal cannot be written. Same thread rules as
// externalizeOriginal.
ExternalizeResult externalizeOriginalJournaled(const QString &originalPath, const QString &candidatePath,
                                               qint64 expectedSize, MediaKind kind, bool allowDirectRemoval,
                                               const QString &tag);

} // namespace rc
