#pragma once

// Page 1's lower parts built alone over the rig's services, each with only
// the sibling parts it reads, as the page model builds them: a test of one
// of these parts builds it here, not the page. Keep them in step with
// Page1ViewModel's constructor.

#include "page1/Page1Testing.h"

#include "pages/libraries/Page1Enrichment.h"
#include "pages/libraries/Page1LibraryCaches.h"
#include "pages/libraries/Page1LinkChecks.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1ManageMedia.h"
#include "pages/libraries/Page1Relinks.h"
#include "pages/libraries/Page1ShownLibrary.h"

#include <QThreadPool>

namespace rc::test {

// The page's low-priority pool ("utility"), as the page model sets it up;
// its work ends before the parts built on it go.
struct Page1UtilityPool {
    QThreadPool utilityPool;

    Page1UtilityPool()
    {
        utilityPool.setMaxThreadCount(2);
        utilityPool.setThreadPriority(QThread::LowPriority);
    }
    ~Page1UtilityPool() { utilityPool.waitForDone(); }
};

// The link checks over the shown library and its link marks.
struct Page1LinkCheckParts : Page1UtilityPool {
    Page1ShownLibrary shownLibrary;
    Page1LinkMarks linkMarks;
    Page1LinkChecks linkChecks;

    explicit Page1LinkCheckParts(Page1Rig &rig)
        : shownLibrary(rig.preferences)
        , linkMarks(shownLibrary)
        , linkChecks({rig.clock, rig.store, rig.dirtyQueue, rig.bus, rig.sizeLoader, utilityPool}, shownLibrary,
                     linkMarks)
    {
    }
    ~Page1LinkCheckParts() { linkChecks.cancelTasks(); }
};

// The manage-media window's follow-ups over the shown library and its link
// marks.
struct Page1RelinkParts : Page1UtilityPool {
    Page1ShownLibrary shownLibrary;
    Page1LinkMarks linkMarks;
    Page1Relinks relinks;

    explicit Page1RelinkParts(Page1Rig &rig)
        : shownLibrary(rig.preferences)
        , linkMarks(shownLibrary)
        , relinks({rig.clock, rig.store, rig.dirtyQueue, rig.bus, rig.duplicates, rig.page3Snapshots,
                   rig.relinkSnapshots, rig.recordFollowUp, utilityPool},
                  shownLibrary, linkMarks)
    {
    }
    ~Page1RelinkParts() { relinks.cancelTasks(); }
};

// The manage-media window's state over the shown library.
struct Page1ManageMediaParts {
    Page1ShownLibrary shownLibrary;
    Page1ManageMedia manageMedia;

    explicit Page1ManageMediaParts(Page1Rig &rig)
        : shownLibrary(rig.preferences)
        , manageMedia({rig.clock, rig.page2, rig.store, rig.relinkSnapshots,
                       [&rig] { return rig.makeManageMedia ? rig.makeManageMedia() : ManageMediaModels{}; }},
                      shownLibrary)
    {
    }
};

// The library caches' purges over the manage-media window's state.
struct Page1LibraryCacheParts : Page1ManageMediaParts {
    Page1LibraryCaches libraryCaches;

    explicit Page1LibraryCacheParts(Page1Rig &rig)
        : Page1ManageMediaParts(rig)
        , libraryCaches({rig.store, rig.duplicates, rig.metadata, rig.crossAnalysis, rig.dirtyQueue,
                         rig.page3Snapshots, rig.relinkSnapshots},
                        manageMedia)
    {
    }
};

// The deferred enrichment and the stale-location prune, over the rig's
// pipeline.
struct Page1EnrichmentParts : Page1UtilityPool {
    Page1Enrichment enrichment;

    explicit Page1EnrichmentParts(Page1Rig &rig)
        : enrichment({rig.store, rig.dirtyQueue, rig.duplicates, rig.page3Snapshots, rig.relinkSnapshots,
                      rig.sizeLoader, [&rig] { return rig.mediaFolders; }, rig.usedPipeline},
                     utilityPool)
    {
    }
};

} // namespace rc::test
