#pragma once

#include "model/FolderAnalysisResult.h"

#include <QString>

namespace rc {

// One subfolder that a batch of the folder analysis finished, with its result.
struct BatchSubfolderCompletion {
    QString url; // the subfolder's absolute path
    FolderAnalysisResult result;
};

} // namespace rc
