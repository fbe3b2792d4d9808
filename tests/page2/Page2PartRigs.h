#pragma once

// Page 2's lower parts built alone over the fakes, each with only the
// sibling parts it reads, filled and connected as the page model fills and
// connects them when it is made: a test of one of these parts builds it
// here, not the page. Keep them in step with Page2ViewModel's constructor.

#include "page2/Page2Testing.h"

#include "pages/mediafolders/Page2FolderOrder.h"
#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2RestoreProgress.h"
#include "pages/mediafolders/Page2Rows.h"
#include "pages/mediafolders/Page2UsageMarks.h"
#include "pages/mediafolders/Page2UsagePreload.h"

#include <functional>
#include <memory>

namespace rc::test {

// The registered folders, with the registry's folders and flags copied in
// as the page's first state sync copies them.
struct Page2RegisteredParts {
    Page2RegisteredFolders registered;

    explicit Page2RegisteredParts(Page2Fakes &fakes)
        : registered({fakes.folders, fakes.clock})
    {
        registered.replaceFoldersFromRegistry();
        registered.mirrorRegistryFlags();
    }
};

// The folder list's rows over the registered folders, their order and the
// usage marks, built as the page's first state sync builds them.
struct Page2RowParts {
    Page2RegisteredFolders registered;
    Page2FolderOrder order;
    Page2UsageMarks usageMarks;
    Page2Rows rows;

    using MountedVolumes = std::function<QList<FCPQuickScanService::VolumeInfo>()>;

    explicit Page2RowParts(Page2Fakes &fakes) : Page2RowParts(fakes, fakes.mountedVolumes()) {}
    // The rows reading the mounted volumes from that function.
    Page2RowParts(Page2Fakes &fakes, MountedVolumes mountedVolumes)
        : registered({fakes.folders, fakes.clock})
        , order(fakes.preferences)
        , usageMarks(fakes.usage)
        , rows({fakes.folders, fakes.preferences, fakes.clock, std::move(mountedVolumes)}, registered, order,
               usageMarks)
    {
        QObject::connect(&order, &Page2FolderOrder::rootFolderDatesRead, &rows, &Page2Rows::rebuildFlatDisplayItems);
        if (registered.replaceFoldersFromRegistry()) {
            order.startNewGeneration();
            order.forgetRootFolderDates();
        }
        registered.mirrorRegistryFlags();
        rows.rebuildFlatDisplayItems();
        rows.applyUsageState();
        rows.rebuildFlatDisplayItems();
    }
};

// The start-up restore's progress and the usage preload over the registered
// folders, the folders shown as restoring as the page's first state sync
// shows them.
struct Page2PreloadParts {
    Page2RegisteredFolders registered;
    Page2RestoreProgress restoreProgress;
    Page2UsagePreload usagePreload;

    explicit Page2PreloadParts(Page2Fakes &fakes)
        : registered({fakes.folders, fakes.clock})
        , restoreProgress(fakes.clock, registered)
        , usagePreload({fakes.folders, fakes.usage, fakes.analyses, fakes.clock}, registered, restoreProgress)
    {
        registered.replaceFoldersFromRegistry();
        registered.mirrorRegistryFlags();
        restoreProgress.seedRestoringStateIfNeeded();
    }
};

// The fakes and one set of parts, made again by make() over the fakes as
// they stand then.
template<typename Parts>
struct Page2PartRig : Page2Fakes {
    std::unique_ptr<Parts> parts;

    ~Page2PartRig() { parts.reset(); }

    Parts &make()
    {
        parts.reset();
        parts = std::make_unique<Parts>(*this);
        return *parts;
    }

    // With the rows among the parts.
    QStringList rowIds() const { return rowIdsOf(parts->rows); }
    QList<int> rowDepths() const { return rowDepthsOf(parts->rows); }
    const FolderListItem &row(const QString &id) const { return rowOf(parts->rows, id); }
};

} // namespace rc::test
