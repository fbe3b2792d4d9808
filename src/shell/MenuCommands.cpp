#include "shell/MenuCommands.h"

#include "appservices/AppMenuCommandBus.h"
#include "appservices/AppPreferences.h"
#include "appservices/AppSettings.h"
#include "appservices/CheckForUpdatesViewModel.h"
#include "appservices/UpdateChecker.h"
#include "appservices/WebUrl.h"
#include "shell/SupportContact.h"
#include "ui/AccessKeys.h"
#include "ui/UITextSizeScaling.h"
#include "core/Localizable.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

namespace rc {

MenuCommands::MenuCommands(QMenuBar &menuBar, AppPreferences &preferences, AppMenuCommandBus &bus,
                           UpdateChecker *updater, Actions actions, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_bus(bus), m_commands(std::move(actions)),
      m_updates(new CheckForUpdatesViewModel(updater, this))
{
    // The desktop's order: Quit ends the File menu, the settings sit in
    // the Edit menu, About ends the Help menu; every title and item has an
    // access key.
    AccessKeys titles;
    m_file = menuBar.addMenu(titles.mark(localized(QStringLiteral("menu_file")), u'F'));
    m_edit = menuBar.addMenu(titles.mark(localized(QStringLiteral("menu_edit")), u'E'));
    m_view = menuBar.addMenu(titles.mark(localized(QStringLiteral("menu_view")), u'V'));
    m_help = menuBar.addMenu(titles.mark(localized(QStringLiteral("menu_help")), u'H'));
    // The first frame shows the titles alone; the items come at their
    // first need: a menu that opens, a key pressed anywhere (before the
    // shortcut map is asked, so every item's key works from the start), a
    // look at an item, or the window's first frame, whichever is first.
    for (QMenu *menu : {m_file, m_edit, m_view, m_help}) {
        // The menus are made after the window applied its text size.
        followTreeTextSize(menu);
        connect(menu, &QMenu::aboutToShow, this, &MenuCommands::addItems);
    }
    qApp->installEventFilter(this);
}

bool MenuCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        addItems();
    return QObject::eventFilter(watched, event);
}

void MenuCommands::addItems()
{
    if (m_itemsAdded)
        return;
    m_itemsAdded = true;
    qApp->removeEventFilter(this);
    AppMenuCommandBus &bus = m_bus;
    QMenu *file = m_file;
    add(file, QStringLiteral("menu_add_library"), [&bus] { emit bus.addLibrary(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    add(file, QStringLiteral("menu_add_media_folder"), [&bus] { emit bus.addMediaFolder(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    add(file, QStringLiteral("menu_quick_scan"), [&bus] { emit bus.quickScan(); });
    file->addSeparator();
    add(file, QStringLiteral("menu_open_media_management"), [&bus] { emit bus.openMediaManagement(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M));
    file->addSeparator();
    QAction *quit = add(file, QStringLiteral("menu_quit"), m_commands.quit);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);

    QAction *settings = add(m_edit, QStringLiteral("menu_settings"), m_commands.showSettings);
    settings->setShortcuts(settingsShortcuts());
    settings->setMenuRole(QAction::PreferencesRole);

    QMenu *view = m_view;
    add(view, QStringLiteral("menu_view_page1"), [&bus] { emit bus.selectPage1(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    add(view, QStringLiteral("menu_view_page2"), [&bus] { emit bus.selectPage2(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    add(view, QStringLiteral("menu_view_page3"), [&bus] { emit bus.selectPage3(); })
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_3));
    view->addSeparator();
    add(view, QStringLiteral("menu_toggle_preview"),
        [this] { m_preferences.setIsPreviewSectionHidden(!m_preferences.isPreviewSectionHidden()); });
    add(view, QStringLiteral("menu_reset_layout"), [this] { m_preferences.resetLayout(); });
    view->addSeparator();
    // F11 as every Linux desktop has it, and the Mac's Control-Command-F.
    add(view, QStringLiteral("menu_toggle_fullscreen"), [] {
        if (QWidget *target = fullScreenTarget())
            target->setWindowState(target->windowState() ^ Qt::WindowFullScreen);
    })->setShortcuts({QKeySequence(Qt::Key_F11), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_F)});

    QMenu *help = m_help;
    const auto website = webUrl(appSettings().value(QStringLiteral("productWebsiteURL")).toString());
    add(help, QStringLiteral("menu_help_website"), [website] {
        if (website)
            QDesktopServices::openUrl(*website);
    })->setEnabled(website.has_value());
    const auto mail = supportMailUrl();
    add(help, QStringLiteral("menu_help_feedback"), [mail] {
        if (mail)
            QDesktopServices::openUrl(*mail);
    })->setEnabled(mail.has_value());
    help->addSeparator();
    QAction *check = add(help, QStringLiteral("check_for_updates"), [this] { m_updates->checkForUpdates(); });
    check->setEnabled(m_updates->canCheckForUpdates());
    connect(m_updates, &CheckForUpdatesViewModel::canCheckForUpdatesChanged, check, &QAction::setEnabled);
    help->addSeparator();
    add(help, QStringLiteral("menu_about"), m_commands.showAbout)->setMenuRole(QAction::AboutRole);

    for (QMenu *menu : {m_file, m_edit, m_view, help}) {
        AccessKeys keys;
        for (QAction *item : menu->actions())
            if (!item->isSeparator())
                item->setText(keys.mark(item->text()));
    }
    followPage(m_page);
}

MenuCommands::~MenuCommands() = default;

void MenuCommands::followPage(PageTab page)
{
    m_page = page;
    if (!m_itemsAdded)
        return;
    if (QAction *manage = action(QStringLiteral("menu_open_media_management")))
        manage->setEnabled(page != PageTab::page2);
}

QList<QKeySequence> MenuCommands::settingsShortcuts()
{
    // Ctrl+, everywhere, as the Mac's Command-, for its settings scene; the
    // desktop's own binding besides, where it has one (KDE's
    // Ctrl+Shift+,). Most Linux desktops bind none, which left the item
    // without a key.
    QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_Comma)};
    for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Preferences))
        if (!keys.contains(key))
            keys.append(key);
    return keys;
}

QAction *MenuCommands::add(QMenu *menu, const QString &key, const std::function<void()> &trigger)
{
    QAction *item = menu->addAction(localized(key));
    item->setObjectName(key);
    connect(item, &QAction::triggered, this, [trigger] {
        if (trigger)
            trigger();
    });
    m_actions.append(item);
    return item;
}

QAction *MenuCommands::action(const QString &key)
{
    addItems();
    for (QAction *item : m_actions)
        if (item->objectName() == key)
            return item;
    return nullptr;
}

QWidget *MenuCommands::fullScreenTarget()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        if (window->objectName() == QLatin1String("mainWindow") && window->isVisible())
            return window;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *window : windows)
        if (window->isVisible() && !(window->windowFlags() & Qt::FramelessWindowHint) &&
            (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog))
            return window;
    return nullptr;
}

} // namespace rc
