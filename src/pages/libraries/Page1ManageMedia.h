#pragma once

#include "model/MediaFilter.h"
#include "pages/libraries/Page1Types.h"
#include "relink/RelinkModes.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace rc {

class AutoRelinkSnapshotStorageManager;
class AutoRelinkViewModel;
class Clock;
class FCPLibraryStorageManager;
class Page1ShownLibrary;
class MediaFolderEventBus;
class Throttler;

// The manage-media window's side of page 1: whether the window is asked
// for (published), the window's model, and the library and filter the model
// was prepared for, which let the next opening reuse it. Media folder
// analyses and removals on page 2 forget that library (500 ms throttled),
// so the next opening prepares a new model. GUI thread.
class Page1ManageMedia : public QObject
{
    Q_OBJECT
public:
    struct Services {
        Clock &clock;
        MediaFolderEventBus &page2Events;
        FCPLibraryStorageManager &libraryStore;
        AutoRelinkSnapshotStorageManager &relinkSnapshots;
        // Makes the window's model; empty: none is made.
        ManageMediaModelMaker makeModels;
    };

    static constexpr std::chrono::milliseconds kEventThrottle{500};

    Page1ManageMedia(Services services, const Page1ShownLibrary &shownLibrary, QObject *parent = nullptr);
    ~Page1ManageMedia() override;
    Q_DISABLE_COPY(Page1ManageMedia)

    bool showAutoRelinkSheet() const { return m_showAutoRelinkSheet; }
    void setShowAutoRelinkSheet(bool value);

    AutoRelinkViewModel *autoRelinkViewModel() const { return m_models.viewModel.get(); }
    const std::optional<QString> &autoRelinkCachedLibraryPath() const { return m_cachedLibraryPath; }
    const MediaFilter &autoRelinkCachedMediaFilter() const { return m_cachedMediaFilter; }
    void clearAutoRelinkCachedLibraryPath() { m_cachedLibraryPath.reset(); }
    // A new model for the next window, prepared for no library.
    void discardModel();

    // The model for the window on the shown library: the one kept when it
    // was prepared for the same library and filter and still holds entries,
    // else a new one in `mode` (whose relink snapshot starts loading). Null
    // when no model can be made.
    AutoRelinkViewModel *prepareAutoRelinkViewModel(RelinkMode mode);

signals:
    void showAutoRelinkSheetChanged();

private:
    QCoro::Task<> preloadRelinkSnapshot(QString libraryPath);

    Services m_services;
    const Page1ShownLibrary &m_shownLibrary;
    bool m_showAutoRelinkSheet = false;
    ManageMediaModels m_models;
    std::optional<QString> m_cachedLibraryPath;
    MediaFilter m_cachedMediaFilter;
    std::unique_ptr<Throttler> m_analysisCompletedThrottle;
    std::unique_ptr<Throttler> m_folderRemovedThrottle;
};

} // namespace rc
