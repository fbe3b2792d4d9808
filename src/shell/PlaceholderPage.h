#pragma once

#include "appservices/KeyboardSectionRoutable.h"
#include "model/PageTab.h"

#include <QWidget>

namespace rc {

class AppMenuCommandBus;

// The model of a page whose own model is not part of the application yet: it
// declines every key, so the keys go on to the window's widgets.
class PlaceholderPageModel final : public KeyboardSectionRoutable
{
public:
    bool handleArrowKey(ArrowDirection, bool) override { return false; }
    bool handleSpaceKey() override { return false; }
    bool hasFullScreenCandidate() const override { return false; }
    void toggleFullScreenRequest() override {}
};

// The screen of such a page: its title and what it will hold, drawn on the
// dark page background. Built when the page is first selected, then kept.
// Page 1's screen takes the menu's library commands (add library, quick scan,
// open media management) while it is shown; a command sent while it is
// hidden is lost, as the bus promises.
class PlaceholderPageScreen : public QWidget
{
    Q_OBJECT

public:
    // Page 1's placeholder follows the library commands of `menuCommands`
    // while it is shown (null: none).
    PlaceholderPageScreen(PageTab page, AppMenuCommandBus *menuCommands, QWidget *parent = nullptr);
    PageTab page() const { return m_page; }

signals:
    // "addLibrary", "quickScan" or "openMediaManagement".
    void menuCommandReceived(const QString &command);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void receive(const QString &command);

    PageTab m_page;
    AppMenuCommandBus *m_menuCommands;
    QList<QMetaObject::Connection> m_commands;
};

} // namespace rc
