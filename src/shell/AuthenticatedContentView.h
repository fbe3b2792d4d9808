#pragma once

#include "shell/ShellPageServices.h"
#include "shell/StartupScreenSource.h"
#include "model/PageTab.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <array>

class QStackedWidget;
class QToolButton;

namespace rc {

class AppPreferences;
class KeyboardRouting;
class SegmentedTabBar;
class StartupScreen;

// The content of the main window: the start-up screen until the restore is
// ready, then the three pages, one visible at a time. It owns the page models
// for the life of the window; a page's screen is built the first time the page
// is selected and kept (hidden, with its state) while another page shows. The
// page switcher, the menu's page commands and the keys 1 to 3 do nothing
// before the restore is ready. It also carries the window's keyboard routing.
class AuthenticatedContentView : public QWidget
{
    Q_OBJECT

public:
    AuthenticatedContentView(StartupScreenSource &bootstrap, AppPreferences &preferences,
                             ShellPageServices services, QWidget *parent = nullptr);
    ~AuthenticatedContentView() override;

    PageTab selectedPage() const { return m_selectedPage; }
    const QSet<PageTab> &createdPages() const { return m_createdPages; }
    bool isShowingPages() const;
    StartupScreen *startupScreen() const { return m_startupScreen; }
    // The screen of a page once built, else null.
    QWidget *pageScreen(PageTab page) const { return m_screens[int(page)]; }
    KeyboardSectionRoutable &pageModel(PageTab page) const { return *m_services.models[int(page)]; }
    KeyboardSectionRoutable &currentRouter() const { return pageModel(m_selectedPage); }
    StartupScreenSource &bootstrap() const { return *m_bootstrap; }
    AppPreferences &preferences() const { return m_preferences; }

    // The toolbar's two items, placed by the window.
    SegmentedTabBar *pageSwitcher() const { return m_switcher; }
    QToolButton *previewToggle() const { return m_previewToggle; }

    // The select-page commands, the page switcher and the keys 1 to 3.
    void selectPageIfReady(PageTab page);
    // The add-media-folder command: page 2, the folder picker, page 2's model.
    QCoro::Task<> addMediaFolderFromMenu();

signals:
    // After every change of the visible page.
    void pageChanged(rc::PageTab page);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setSelectedPage(PageTab page);
    void handlePageChange(PageTab page);
    void handlePhaseChange(StartupScreenSource::Phase phase);
    void ensureScreen(PageTab page);
    void showContentForPhase();
    void refreshPreviewToggle();
    void subscribeToMenuCommands();

    QPointer<StartupScreenSource> m_bootstrap;
    AppPreferences &m_preferences;
    ShellPageServices m_services;
    PageTab m_selectedPage = PageTab::page1;
    QSet<PageTab> m_createdPages{PageTab::page1};
    std::array<QPointer<QWidget>, 3> m_screens{};
    QStackedWidget *m_content = nullptr;
    QStackedWidget *m_pages = nullptr;
    StartupScreen *m_startupScreen = nullptr;
    SegmentedTabBar *m_switcher = nullptr;
    QToolButton *m_previewToggle = nullptr;
    KeyboardRouting *m_keyboard = nullptr;
    QList<QMetaObject::Connection> m_menuConnections;
};

} // namespace rc
