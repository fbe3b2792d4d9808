#pragma once

#include "appservices/UsageEventLog.h"
#include "model/FCPLibraryInfo.h"

#include <QObject>
#include <QVariantMap>

#include <functional>

namespace rc {

class CrossStoreDirtyQueue;
class FCPLibraryStorageManager;
class LibraryEventBus;
class Page1FolderStates;
class Page1LibrarySelection;
class Page1ShownLibrary;

// What follows the render card's deletion of a library's cache files: the
// library shows without cache sizes at once, its record (and the folder
// tables' copies of it) says the same for every page, and a reanalysis
// measures the real sizes again. A deletion that ends after the page showed
// another library changes only the deleted library's record. GUI thread.
class Page1RenderCache : public QObject
{
    Q_OBJECT
public:
    struct Services {
        FCPLibraryStorageManager &libraryStore;
        CrossStoreDirtyQueue &dirtyQueue;
        LibraryEventBus &eventBus;
        // Usage events with their parameters; may be empty.
        UsageEventLog logEvent;
    };

    struct Parts {
        Page1ShownLibrary &shownLibrary;
        Page1FolderStates &folderStates;
        Page1LibrarySelection &librarySelection;
    };

    Page1RenderCache(Services services, Parts parts, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page1RenderCache)

    void handleRenderCacheDeleted(const QString &libraryPath);
    // The library without render statistics, under new ids (the views key
    // their rows by them and draw them anew).
    static FCPLibraryInfo clearingRenderStats(const FCPLibraryInfo &info);

private:
    Services m_services;
    Parts m_parts;
};

} // namespace rc
