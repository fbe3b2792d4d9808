#pragma once

#include "fileops/OriginalExternalizer.h"

#include <memory>

namespace rc {

class FileOperationJournal;

// externalizeOriginal under a journal of its own: between the moment the
// original leaves the library and the moment its link stands there, a kill
// leaves the journal, and the next start puts the link to the checked copy
// in place (or the set-aside original back). Refused, with nothing changed,
// when the journal cannot be written. Same thread rules as
// externalizeOriginal.
//
// With `kept`, an original that became its link hands the journal (its file
// ended) there: it stays on the disk until the caller has made the library's
// record durable and closes it, so that a kill before then leaves the
// recovery to read the library again. Otherwise, and whenever the library
// did not change, the journal goes here.
ExternalizeResult externalizeOriginalJournaled(const QString &originalPath, const QString &candidatePath,
                                               qint64 expectedSize, MediaKind kind, bool allowDirectRemoval,
                                               const QString &tag,
                                               std::shared_ptr<FileOperationJournal> *kept = nullptr);

} // namespace rc
