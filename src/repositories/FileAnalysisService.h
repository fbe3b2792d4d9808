#pragma once

#include "model/FolderAnalysisResult.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace rc {

// What page 2's analysis repository asks of the folder-to-library analysis
// (which, above this layer, implements it): one file against the libraries.
class FileAnalysisService
{
public:
    virtual ~FileAnalysisService() = default;
    virtual QCoro::Task<FolderAnalysisResult> analyzeFile(QString fileURL) = 0;
};

} // namespace rc
