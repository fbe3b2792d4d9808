#pragma once

#include "model/FolderAnalysisResult.h"

#include <QObject>

namespace rc {

// What page 2's usage repository asks of the global file usage (which, above
// this layer, implements it). Main thread.
class FileUsageService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Merges the used files of the result's library matches into the used
    // paths and schedules the folder colours.
    virtual void updateUsedPaths(const FolderAnalysisResult &result) = 0;
    virtual qint64 cacheVersion() const = 0;

signals:
    void cacheVersionChanged(qint64 version);
};

} // namespace rc
