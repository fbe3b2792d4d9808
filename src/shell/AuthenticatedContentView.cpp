#include "shell/AuthenticatedContentView.h"

#include "appservices/AppMenuCommandBus.h"
#include "appservices/AppPreferences.h"
#include "shell/KeyboardRouting.h"
#include "shell/SegmentedTabBar.h"
#include "shell/ShellIcons.h"
#include "shell/StartupScreen.h"
#include "core/Localizable.h"
#include "ui/UITextSizeScaling.h"

#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace rc {

AuthenticatedContentView::AuthenticatedContentView(StartupScreenSource &bootstrap, AppPreferences &preferences,
                                                   ShellPageServices services, QWidget *parent)
    : QWidget(parent), m_bootstrap(&bootstrap), m_preferences(preferences), m_services(std::move(services))
{
    setObjectName(QStringLiteral("authenticatedContent"));
    m_content = new QStackedWidget(this);
    m_startupScreen = new StartupScreen(bootstrap, m_content);
    m_pages = new QStackedWidget(m_content);
    m_pages->setObjectName(QStringLiteral("pageStack"));
    m_content->addWidget(m_startupScreen);
    m_content->addWidget(m_pages);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);

    m_switcher = new SegmentedTabBar(this);
    connect(m_switcher, &SegmentedTabBar::pageRequested, this, &AuthenticatedContentView::selectPageIfReady);

    m_previewToggle = new QToolButton(this);
    m_previewToggle->setObjectName(QStringLiteral("previewToggle"));
    m_previewToggle->setAutoRaise(true);
    connect(m_previewToggle, &QToolButton::clicked, this,
            [this] { m_preferences.setIsPreviewSectionHidden(!m_preferences.isPreviewSectionHidden()); });
    connect(&m_preferences, &AppPreferences::isPreviewSectionHiddenChanged, this,
            &AuthenticatedContentView::refreshPreviewToggle);
    refreshPreviewToggle();

    connect(&bootstrap, &StartupScreenSource::phaseChanged, this, &AuthenticatedContentView::handlePhaseChange);
    m_keyboard = new KeyboardRouting(*this);
    showContentForPhase();
}

AuthenticatedContentView::~AuthenticatedContentView() = default;

bool AuthenticatedContentView::isShowingPages() const
{
    return m_content->currentWidget() == m_pages;
}

void AuthenticatedContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    subscribeToMenuCommands();
    m_keyboard->install();
}

void AuthenticatedContentView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    for (const auto &connection : std::as_const(m_menuConnections))
        disconnect(connection);
    m_menuConnections.clear();
    m_keyboard->remove();
}

void AuthenticatedContentView::subscribeToMenuCommands()
{
    if (!m_menuConnections.isEmpty() || !m_services.menuCommands)
        return;
    AppMenuCommandBus &bus = *m_services.menuCommands;
    m_menuConnections = {
        connect(&bus, &AppMenuCommandBus::selectPage1, this, [this] { selectPageIfReady(PageTab::page1); }),
        connect(&bus, &AppMenuCommandBus::selectPage2, this, [this] { selectPageIfReady(PageTab::page2); }),
        connect(&bus, &AppMenuCommandBus::selectPage3, this, [this] { selectPageIfReady(PageTab::page3); }),
        connect(&bus, &AppMenuCommandBus::addMediaFolder, this, [this] { addMediaFolderFromMenu(); }),
    };
}

void AuthenticatedContentView::selectPageIfReady(PageTab page)
{
    if (!m_bootstrap || m_bootstrap->phase() != StartupScreenSource::Phase::ready)
        return;
    setSelectedPage(page);
}

void AuthenticatedContentView::setSelectedPage(PageTab page)
{
    if (page == m_selectedPage)
        return;
    const PageTab left = m_selectedPage;
    m_selectedPage = page;
    m_switcher->setSelectedPage(page);
    if (isShowingPages()) {
        if (left == PageTab::page3 && m_createdPages.contains(left) && m_services.leavePage3)
            m_services.leavePage3();
        handlePageChange(page);
    }
    emit pageChanged(page);
}

void AuthenticatedContentView::handlePageChange(PageTab page)
{
    if (page == PageTab::page2 && m_services.activatePage2FirstPaintGate)
        m_services.activatePage2FirstPaintGate();
    if (page == PageTab::page3) {
        if (m_services.cancelMetadataPreloading)
            m_services.cancelMetadataPreloading();
        if (m_services.activatePage3FirstPaintGate)
            m_services.activatePage3FirstPaintGate();
    }
    m_createdPages.insert(page);
    ensureScreen(page);
    m_pages->setCurrentWidget(m_screens[int(page)]);
    if (m_services.pageViewed)
        m_services.pageViewed(page);
}

void AuthenticatedContentView::ensureScreen(PageTab page)
{
    if (m_screens[int(page)])
        return;
    QWidget *screen = m_services.makeScreen(page, pageModel(page));
    m_screens[int(page)] = screen;
    m_pages->addWidget(screen);
    // Built on its own: its texts take the window's text size now.
    refreshTreeFonts(screen);
}

void AuthenticatedContentView::handlePhaseChange(StartupScreenSource::Phase phase)
{
    if (phase == StartupScreenSource::Phase::ready && !m_createdPages.contains(m_selectedPage))
        setSelectedPage(PageTab::page1);
    showContentForPhase();
}

void AuthenticatedContentView::showContentForPhase()
{
    const bool ready = m_bootstrap && m_bootstrap->phase() == StartupScreenSource::Phase::ready;
    m_switcher->setEnabled(ready);
    if (!ready) {
        m_content->setCurrentWidget(m_startupScreen);
        return;
    }
    for (PageTab page : allPageTabs())
        if (m_createdPages.contains(page))
            ensureScreen(page);
    m_pages->setCurrentWidget(m_screens[int(m_selectedPage)]);
    m_content->setCurrentWidget(m_pages);
}

void AuthenticatedContentView::refreshPreviewToggle()
{
    const bool hidden = m_preferences.isPreviewSectionHidden();
    m_previewToggle->setIcon(previewToggleIcon(hidden));
    m_previewToggle->setToolTip(
        localized(hidden ? QStringLiteral("show_preview_section") : QStringLiteral("hide_preview_section")) +
        QStringLiteral(" - P / V"));
}

QCoro::Task<> AuthenticatedContentView::addMediaFolderFromMenu()
{
    if (!m_bootstrap || m_bootstrap->phase() != StartupScreenSource::Phase::ready)
        co_return;
    setSelectedPage(PageTab::page2);
    QPointer<AuthenticatedContentView> self(this);
    const auto picked = co_await m_services.pickFolders(localized(QStringLiteral("select_media_folder")));
    if (!self || !picked)
        co_return;
    QStringList kept = *picked;
    if (m_services.filterICloudFolders) {
        QCoro::Task<QStringList> filtering = m_services.filterICloudFolders(kept); // named: GCC 12's co_await temporaries
        kept = co_await filtering;
    }
    if (kept.isEmpty() || !self)
        co_return;
    co_await m_services.addMediaFolders(kept);
}

} // namespace rc
