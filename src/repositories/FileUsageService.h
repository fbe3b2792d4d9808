#pragma once

#include "model/FolderAnalysisResult.h"
#include "model/UsageColor.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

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
    virtual bool isInitializing() const = 0;
    // Does nothing when initialised or while an initialisation runs.
    virtual QCoro::Task<> initialize() = 0;
    virtual const QHash<QString, UsageColor> &folderColors() const = 0;
    virtual const QHash<QString, UsageColor> &fileColors() const = 0;
    // Nothing until the usage keys are built.
    virtual std::optional<QHash<QString, bool>> filterUsedURLs(const QStringList &paths) const = 0;
    virtual const QSet<QString> &reusableFilePaths() const = 0;
    virtual const QSet<QString> &reusableFolderPaths() = 0;
    virtual bool isFolderUsed(const QString &folderPath) = 0;
    virtual void addUsedFilePaths(const QSet<QString> &paths) = 0;

signals:
    void cacheVersionChanged(qint64 version);
    void folderColorsChanged();
    void fileColorsChanged();
    void isInitializingChanged();
    // After each debounced recalculation: observers redraw what they show.
    void willChange();
};

} // namespace rc
