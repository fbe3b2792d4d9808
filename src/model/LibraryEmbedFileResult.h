#pragma once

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
};

} // namespace rc
