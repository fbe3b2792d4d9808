#include "shell/KeyboardRouting.h"

#include "appservices/AppPreferences.h"
#include "shell/AuthenticatedContentView.h"
#include "ui/FullScreenPanel.h"
#include "ui/KeyboardNavigableList.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

namespace rc {
namespace {

bool onlyAllowed(Qt::KeyboardModifiers modifiers, Qt::KeyboardModifiers allowed)
{
    return (modifiers & ~allowed) == Qt::NoModifier;
}

std::optional<ArrowDirection> arrowOf(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return ArrowDirection::up;
    case Qt::Key_Down:
        return ArrowDirection::down;
    case Qt::Key_Left:
        return ArrowDirection::left;
    case Qt::Key_Right:
        return ArrowDirection::right;
    default:
        return std::nullopt;
    }
}

std::optional<PageTab> pageOfDigit(int key)
{
    switch (key) {
    case Qt::Key_1:
        return PageTab::page1;
    case Qt::Key_2:
        return PageTab::page2;
    case Qt::Key_3:
        return PageTab::page3;
    default:
        return std::nullopt;
    }
}

} // namespace

KeyboardRouting::KeyboardRouting(AuthenticatedContentView &view) : QObject(&view), m_view(view) {}

void KeyboardRouting::install()
{
    m_mainWindow = m_view.window();
    QWindow *handle = m_mainWindow ? m_mainWindow->windowHandle() : nullptr;
    if (!handle || handle == m_filtered)
        return;
    remove();
    handle->installEventFilter(this);
    m_filtered = handle;
}

void KeyboardRouting::remove()
{
    if (m_filtered)
        m_filtered->removeEventFilter(this);
    m_filtered = nullptr;
}

bool KeyboardRouting::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        return handleKeyDown(static_cast<const QKeyEvent &>(*event));
    if (event->type() == QEvent::KeyRelease)
        handleKeyUp(static_cast<const QKeyEvent &>(*event));
    return QObject::eventFilter(watched, event);
}

bool KeyboardRouting::mainWindowIsActive() const
{
    return m_mainWindow && QApplication::activeWindow() == m_mainWindow;
}

bool KeyboardRouting::textFieldHasFocus() const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) ||
        qobject_cast<QPlainTextEdit *>(focus) || qobject_cast<QAbstractSpinBox *>(focus))
        return true;
    const auto *combo = qobject_cast<QComboBox *>(focus);
    return combo && combo->isEditable();
}

bool KeyboardRouting::handleKeyDown(const QKeyEvent &event)
{
    if (qobject_cast<FullScreenPanel *>(QApplication::activeWindow()))
        return false;
    if (!m_mainWindow || !mainWindowIsActive() || textFieldHasFocus())
        return false;

    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const int key = event.key();
    const PageTab page = m_view.selectedPage();
    KeyboardSectionRoutable &router = m_view.currentRouter();
    AppPreferences &preferences = m_view.preferences();

    if (const auto direction = arrowOf(key)) {
        const QWidget *focus = QApplication::focusWidget();
        const bool focusOwnsArrows =
            focus && (QByteArray(focus->metaObject()->className()).contains("Focus") || keepsArrowKeys(focus));
        if (!onlyAllowed(modifiers, Qt::ShiftModifier | Qt::KeypadModifier) || focusOwnsArrows)
            return false;
        return router.handleArrowKey(*direction, modifiers.testFlag(Qt::ShiftModifier));
    }
    if (key == Qt::Key_Space) {
        // Space presses a focused button (or opens a focused menu), as
        // everywhere on the desktop; playback has it only elsewhere.
        const QWidget *focus = QApplication::focusWidget();
        if (qobject_cast<const QAbstractButton *>(focus) || qobject_cast<const QComboBox *>(focus))
            return false;
        if (modifiers != Qt::NoModifier || preferences.isPreviewSectionHidden())
            return false;
        return router.handleSpaceKey();
    }
    const bool numericPadOnly = onlyAllowed(modifiers, Qt::KeypadModifier);
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && numericPadOnly && !preferences.isPreviewSectionHidden() &&
        router.hasFullScreenCandidate()) {
        QPointer<AuthenticatedContentView> view(&m_view);
        QTimer::singleShot(0, &m_view, [view, page] {
            if (view)
                view->pageModel(page).toggleFullScreenRequest();
        });
        return true;
    }
    if (modifiers.testFlag(Qt::ControlModifier) && key == Qt::Key_A && page == PageTab::page3 &&
        router.isMediaSectionActive()) {
        QPointer<AuthenticatedContentView> view(&m_view);
        QTimer::singleShot(0, &m_view, [view] {
            if (view)
                view->pageModel(PageTab::page3).selectAllVisibleFiles();
        });
        return true;
    }
    // The delete key reaches the page only where it removes something (page
    // 3's assigned files); elsewhere it goes on to the focused list.
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace)
        && onlyAllowed(modifiers, Qt::ShiftModifier | Qt::KeypadModifier) && router.canRemoveSelectedAssignedFiles()) {
        QPointer<AuthenticatedContentView> view(&m_view);
        QTimer::singleShot(0, &m_view, [view, page] {
            if (view)
                view->pageModel(page).removeSelectedAssignedFiles();
        });
        return true;
    }
    if ((key == Qt::Key_V || key == Qt::Key_P) && numericPadOnly) {
        preferences.setIsPreviewSectionHidden(!preferences.isPreviewSectionHidden());
        return true;
    }
    if (const auto target = pageOfDigit(key); target && numericPadOnly) {
        if (m_view.bootstrap().phase() != StartupScreenSource::Phase::ready)
            return false;
        m_view.selectPageIfReady(*target);
        return true;
    }
    return false;
}

void KeyboardRouting::handleKeyUp(const QKeyEvent &event)
{
    if (!m_mainWindow || event.isAutoRepeat() || !mainWindowIsActive())
        return;
    if (event.key() != Qt::Key_Down && event.key() != Qt::Key_Up)
        return;
    for (SettlingNavigator *navigator : m_view.currentRouter().settlingNavigators())
        navigator->endNavigation();
}

} // namespace rc
