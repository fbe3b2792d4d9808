#pragma once

#include "model/FCPMediaFile.h"
#include "relink/RelinkModes.h"
#include "relink/RelinkTypes.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class AppPreferences;
class AutoRelinkViewModel;
class FileIcons;
class Page1ViewModel;

// What the manage-media window's root is given by page 1.
struct ManageMediaWindowInputs {
    QList<FCPMediaFile> symlinkedFiles;
    QList<FCPMediaFile> originalFiles;
    QSet<QUuid> brokenIds;
    QSet<QUuid> unmountedIds;
    QPointer<AutoRelinkViewModel> viewModel;
    std::function<void(const RelinkResult &)> onRelinkCompleted;
    std::function<void()> onReanalyzeRequested;
    std::function<void()> onIndexChangeRefresh;
    std::optional<RelinkMode> lockedMode;
    std::optional<QList<RelinkMode>> lockedTabs;
    // The user's preferences, which the window reads and keeps its layout in.
    AppPreferences *preferences = nullptr;
    // The file icons the window draws with.
    FileIcons *icons = nullptr;
    // Shows a location selected in the file manager; empty: nothing is revealed.
    std::function<void(const QString &path)> reveal;
};

// The window's content. A stand-in until the manage-media window itself is
// built; swapping it is this one function.
QWidget *makeManageMediaContent(ManageMediaWindowInputs inputs, QWidget *parent);

// The manage-media window's keys: Escape closes (also while a field edits);
// 1 to 4 of the main row switch to that tab of `lockedTabs`, never with a
// modifier, from the keypad or while a text field edits.
struct ManageMediaKey {
    enum class Outcome { pass, close, switchTab };
    Outcome outcome = Outcome::pass;
    RelinkMode tab = RelinkMode::linkStatus;
};
ManageMediaKey manageMediaKey(int key, Qt::KeyboardModifiers modifiers, bool isEditingText,
                              const std::optional<QList<RelinkMode>> &lockedTabs);

// Counts down the page-model operations of one relink report; the reload
// runs once, when the last one (or none) has reported.
class RelinkCompletionCounter
{
public:
    explicit RelinkCompletionCounter(int operations) : m_remaining(operations) {}
    // True when this completion is the one that reloads.
    bool complete() { return --m_remaining < 1; }
    int remaining() const { return m_remaining; }

private:
    int m_remaining;
};
int relinkOperationCount(const RelinkResult &result);

// An index change reloads unless an in-window reload happened at most
// 2.0 s before.
bool indexChangeReloads(const QDateTime &now, const std::optional<QDateTime> &lastInWindowReloadAt);

// The page's lists the window reloads from after a report or an index change.
struct ManageMediaReloadLists {
    QList<FCPMediaFile> originalFiles;
    QList<FCPMediaFile> symlinkedFiles;
    QSet<QUuid> brokenIds;
    QSet<QUuid> unmountedIds;
};
// Reloads the window's current tab from `lists`: the link-status tabs their
// rows (with candidate matching for externalize and media change), fix
// broken its broken links.
void reloadManageMediaWindow(AutoRelinkViewModel &viewModel, const ManageMediaReloadLists &lists);

// The first of the locked tabs, else the requested one, else fix broken.
RelinkMode initialRelinkTab(const std::optional<QList<RelinkMode>> &lockedTabs, std::optional<RelinkMode> requested);

// Opens the manage-media window for the selected library: its own window,
// modal to `parent` (so the main window takes no mouse input while it is
// open), with the keys above; `onClosed` runs once when it closes. Its
// locations are revealed through `reveal`.
QWidget *presentManageMediaWindow(Page1ViewModel &model, AppPreferences &preferences, FileIcons &icons,
                                  std::function<void(const QString &path)> reveal, QWidget *parent,
                                  std::optional<RelinkMode> requestedMode, std::optional<QList<RelinkMode>> lockedTabs,
                                  const QString &title, std::function<void()> onClosed);

} // namespace rc
