#pragma once

#include "platform/EntryIdentity.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// The embed service's outcome for one media file. The service (file
// operations layer) names this as its FileResult; the run summary, a model
// record, is built from it.
struct LibraryEmbedFileResult {
    QUuid fileID;                      // the library media file's id
    bool success = false;
    std::optional<QString> error;
    bool requiresIntegrityCheck = false;
    std::optional<QString> externalTargetPath;
    // The version of the external file that was copied: a deletion takes
    // only that one, never a file saved over it since.
    std::optional<platform::FileVersion> externalVersion;
};

} // namespace rc
