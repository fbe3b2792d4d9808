#include "pages/libraries/views/ManageMediaPresenter.h"

#include "appservices/AppPreferences.h"
#include "core/Log.h"
#include "fileops/FileOperationJournal.h"
#include "linkstatus/LinkStatusModel.h"
#include "pages/libraries/Page1LibrarySelection.h"
#include "pages/libraries/Page1LinkMarks.h"
#include "pages/libraries/Page1ManageMedia.h"
#include "pages/libraries/Page1Relinks.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/libraries/Page1ViewModel.h"
#include "relink/AutoRelinkViewModel.h"
#include "ui/ClickToFocusTextField.h"
#include "ui/FullScreenPanel.h"
#include "ui/UITextSizeScaling.h"
#include "ui/WindowGeometry.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace rc {

ManageMediaKey manageMediaKey(int key, Qt::KeyboardModifiers modifiers, bool isEditingText,
                              const std::optional<QList<RelinkMode>> &lockedTabs)
{
    if (key == Qt::Key_Escape)
        return {ManageMediaKey::Outcome::close};
    // Qt cannot see Caps Lock; the keypad counts as a modifier here.
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier
                     | Qt::KeypadModifier | Qt::GroupSwitchModifier))
        return {};
    if (isEditingText)
        return {};
    if (key < Qt::Key_1 || key > Qt::Key_4 || !lockedTabs)
        return {};
    const int index = key - Qt::Key_1;
    if (index >= lockedTabs->size())
        return {};
    return {ManageMediaKey::Outcome::switchTab, lockedTabs->at(index)};
}

int relinkOperationCount(const RelinkResult &result)
{
    return (result.relinkedFileIds.isEmpty() ? 0 : 1) + (result.externalizedFileIds.isEmpty() ? 0 : 1);
}

void reloadManageMediaWindow(AutoRelinkViewModel &viewModel, const ManageMediaReloadLists &lists)
{
    const RelinkMode mode = viewModel.state().relinkMode;
    if (mode == RelinkMode::fixBroken) {
        viewModel.loadBrokenFiles(lists.symlinkedFiles, lists.brokenIds, lists.unmountedIds);
        return;
    }
    // The rows an execute changed were built from the lists at opening: an
    // externalized original would stay offered as an original.
    if (auto *linkStatus = dynamic_cast<LinkStatusModel *>(viewModel.linkStatusComponent()))
        linkStatus->loadLinkStatus(lists.originalFiles, lists.symlinkedFiles, lists.brokenIds, lists.unmountedIds,
                                   mode != RelinkMode::linkStatus);
}

bool indexChangeReloads(const QDateTime &now, const std::optional<QDateTime> &lastInWindowReloadAt)
{
    return !lastInWindowReloadAt || now > lastInWindowReloadAt->addMSecs(2000);
}

RelinkMode initialRelinkTab(const std::optional<QList<RelinkMode>> &lockedTabs, std::optional<RelinkMode> requested)
{
    if (lockedTabs && !lockedTabs->isEmpty())
        return lockedTabs->first();
    return requested.value_or(RelinkMode::fixBroken);
}

namespace {

bool isEditingText(QWidget *window)
{
    QWidget *focus = window ? window->focusWidget() : nullptr;
    return qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus)
           || qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QAbstractSpinBox *>(focus);
}

// The window's key monitor: sees every key pressed in the window before
// the focused widget does.
class ManageMediaKeyFilter final : public QObject
{
public:
    ManageMediaKeyFilter(QWidget *window, std::optional<QList<RelinkMode>> tabs, QPointer<AutoRelinkViewModel> model)
        : QObject(window), m_window(window), m_tabs(std::move(tabs)), m_model(std::move(model))
    {
        qApp->installEventFilter(this);
    }
    ~ManageMediaKeyFilter() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !m_window)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != m_window)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const ManageMediaKey decision =
            manageMediaKey(key->key(), key->modifiers(), isEditingText(m_window), m_tabs);
        switch (decision.outcome) {
        case ManageMediaKey::Outcome::pass:
            return false;
        case ManageMediaKey::Outcome::close:
            m_window->close();
            return true;
        case ManageMediaKey::Outcome::switchTab:
            if (m_model)
                m_model->setRelinkMode(decision.tab);
            return true;
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    std::optional<QList<RelinkMode>> m_tabs;
    QPointer<AutoRelinkViewModel> m_model;
};

double textScale(UITextSize size)
{
    return basePointSize(size) / 13.0;
}

} // namespace

QWidget *presentManageMediaWindow(Page1ViewModel &model, AppPreferences &preferences, FileIcons &icons,
                                  std::function<void(const QString &path)> reveal, QWidget *parent,
                                  std::optional<RelinkMode> requestedMode, std::optional<QList<RelinkMode>> lockedTabs,
                                  const QString &title, std::function<void()> onClosed)
{
    const RelinkMode initial = initialRelinkTab(lockedTabs, requestedMode);
    QPointer<AutoRelinkViewModel> viewModel(model.manageMedia().prepareAutoRelinkViewModel(initial));
    QPointer<Page1ViewModel> page(&model);

    auto *window = new QWidget(parent, Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("ManageMediaWindow"));
    window->setWindowTitle(title);
    window->setWindowModality(parent ? Qt::WindowModal : Qt::NonModal);
    const UITextSize size = preferences.uiTextSize();
    const double s = textScale(size);
    applyUITextSize(window, size);
    window->setMinimumSize(qRound(960 * s), qRound(560 * s));
    // Its own size and place from the last time, else over the main window.
    const auto *keeper = new WindowGeometryKeeper(*window, preferences.settings(),
                                                  QStringLiteral("windowGeometry.manageMediaWindow"), parent);
    if (!keeper->restored())
        window->resize(qRound(1000 * s), qRound(720 * s));
    new ClickToDismissWindow(window);

    ManageMediaWindowInputs inputs;
    inputs.symlinkedFiles = model.shownLibrary().filteredSymlinkedFiles();
    inputs.originalFiles = model.shownLibrary().filteredOriginalFiles();
    inputs.brokenIds = model.linkMarks().brokenSymlinkIds();
    inputs.unmountedIds = model.linkMarks().unmountedVolumeSymlinkIds();
    inputs.viewModel = viewModel;
    inputs.lockedMode = requestedMode;
    inputs.lockedTabs = lockedTabs;
    inputs.preferences = &preferences;
    inputs.icons = &icons;
    inputs.reveal = std::move(reveal);
    inputs.onReanalyzeRequested = [page] {
        if (page)
            page->librarySelection().reanalyzeSelectedLibrary();
    };
    // The reload after a report or an index change: the lists as the page
    // shows them now.
    auto reload = [page, viewModel] {
        if (!page || !viewModel)
            return;
        reloadManageMediaWindow(
            *viewModel, {page->shownLibrary().filteredOriginalFiles(), page->shownLibrary().filteredSymlinkedFiles(),
                         page->linkMarks().brokenSymlinkIds(), page->linkMarks().unmountedVolumeSymlinkIds()});
    };
    inputs.onRelinkCompleted = [page, viewModel, reload](const RelinkResult &result) {
        if (!page) {
            // No record follows here: the next start reads the library again.
            for (const std::shared_ptr<FileOperationJournal> &journal : result.journals)
                journal->leaveForRecovery();
            return;
        }
        auto counter = std::make_shared<RelinkCompletionCounter>(relinkOperationCount(result));
        auto completion = [counter, viewModel, reload] {
            if (!counter->complete() || !viewModel)
                return;
            // The run's outcome stays in the footer through the reload; the
            // user's next choice takes it away.
            reload();
            viewModel->lastInWindowReloadAt = QDateTime::currentDateTimeUtc();
        };
        if (!result.relinkedFileIds.isEmpty())
            page->relinks().applyRelinkResults(result.relinkedFileIds, result.newTargetPaths, completion);
        if (!result.externalizedFileIds.isEmpty())
            page->relinks().applyExternalizedFiles(result.newTargetPaths, result.externalizedFileIds, completion,
                                                   result.journals);
        if (relinkOperationCount(result) == 0)
            completion();
        page->manageMedia().clearAutoRelinkCachedLibraryPath();
    };
    inputs.onIndexChangeRefresh = [viewModel, reload] {
        if (!viewModel)
            return;
        if (viewModel->state().hasPendingIndexChange)
            viewModel->setHasPendingIndexChange(false);
        if (!indexChangeReloads(QDateTime::currentDateTimeUtc(), viewModel->lastInWindowReloadAt))
            return;
        reload();
    };

    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeManageMediaContent(std::move(inputs), window));

    new ManageMediaKeyFilter(window, lockedTabs, viewModel);
    new AutoRelinkWindowDelegate(*window, [viewModel, page, onClosed] {
        // An index change the window did not take in itself: the page
        // classifies its links again.
        if (viewModel && page && viewModel->state().hasPendingIndexChange)
            page->relinks().refreshAfterRelink();
        if (viewModel)
            viewModel->cancelLinkStatusValidation();
        if (onClosed)
            onClosed();
    });
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace rc
