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
    // The destination folder already held this very file (a link's target
    // in its own folder, named another way): nothing was copied or moved,
    // so there is no destinationURL; the file is where the link leads.
    bool alreadyThere = false;
};

} // namespace rc
