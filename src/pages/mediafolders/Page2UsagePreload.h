#pragma once

#include "core/Clock.h"
#include "pages/mediafolders/Page2Types.h"
#include "storage/StoredFolderAnalysis.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class FileUsageService;
class FolderAnalysisStorageManager;
class MediaFoldersService;
class Page2RegisteredFolders;
class Page2RestoreProgress;

// The usage data of all folders at page 2's start-up: each folder's stored
// analyses (the root and its shown subfolders) are read, at most three
// folders at a time, and their matched paths told to the usage service;
// each folder's restore ends as its reads do, and the folders' status is
// synced now and then on the way. A QObject of the GUI thread; its
// coroutines hold it through a QPointer.
class Page2UsagePreload : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPreloadWidth = 3;

    struct Services {
        MediaFoldersService &registry;
        FileUsageService &usage;
        FolderAnalysisStorageManager &analyses;
        Clock &clock;
    };

    Page2UsagePreload(Services services, Page2RegisteredFolders &registered, Page2RestoreProgress &restoreProgress,
                      QObject *parent = nullptr);
    Q_DISABLE_COPY(Page2UsagePreload)

    // Ends with the usage data ready.
    QCoro::Task<> preloadAllFolderUsageData();
    QList<FolderPreloadPlan> buildFolderPreloadPlans() const;
    // The subfolders below an expanded folder, and below each expanded one
    // of them.
    static void collectPreloadTargets(const QList<MediaSubfolder> &subfolders, bool parentExpanded,
                                      const QSet<QString> &expandedSubfolderPaths,
                                      QList<FolderPreloadTarget> &targets);
    QCoro::Task<FolderPreloadResult> preloadFolderPlan(FolderPreloadPlan plan);

    // Reads one stored folder analysis (empty: the store's getStoredAsync);
    // a seam for tests.
    std::function<QCoro::Task<std::optional<StoredFolderAnalysis>>(QString folderURL)> readStoredAnalysisHook;

private:
    struct PreloadRunState;
    QCoro::Task<> runFolderPreloadGroup(QList<FolderPreloadPlan> plans, int width,
                                        std::shared_ptr<PreloadRunState> state);

    Services m_services;
    Page2RegisteredFolders &m_registered;
    Page2RestoreProgress &m_restoreProgress;
};

} // namespace rc
