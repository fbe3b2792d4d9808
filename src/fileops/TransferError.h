#pragma once

#include <QString>

namespace rc {

// The failures of a library transfer's own checks; their descriptions are
// what the file's failed status shows.
struct TransferError {
    enum class Kind { noSymlinkTarget, originalNotFound, symlinkUpdateFailed, symlinkUpdateFailedCopyPreserved };
    Kind kind = Kind::noSymlinkTarget;
    QString value;      // the file's name, or the missing target's path
    QString keptCopy;   // symlinkUpdateFailedCopyPreserved: the path of the only copy

    QString description() const;
};

} // namespace rc
