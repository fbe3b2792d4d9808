#pragma once

#include <QString>

namespace rc {

// The failures of a library transfer's own checks; their descriptions are
// what the file's failed status shows.
struct TransferError {
    enum class Kind {
        noSymlinkTarget,
        originalNotFound,
        symlinkUpdateFailed,
        symlinkUpdateFailedCopyPreserved,
        sourceChangedDuringTransfer, // the source kept as it is now; keptCopy: the copy of the version read
    };
    Kind kind = Kind::noSymlinkTarget;
    QString value;      // the file's name, or the missing target's path
    QString keptCopy;   // the path of the copy that stays (symlinkUpdateFailedCopyPreserved: the only one)

    QString description() const;
};

} // namespace rc
