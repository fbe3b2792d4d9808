#pragma once

#include "model/FCPMediaFile.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// The outcome of one file of a library-to-folder run that was transferred or
// skipped. Identified by id (fresh per result).
struct TransferResult {
    QUuid id;
    QString fileName;
    FCPMediaFile sourceFile;
    std::optional<QString> destinationURL; // absent when the file was skipped
    std::optional<QString> oldTargetPath;  // a link's target before relocate or move
};

} // namespace rc
