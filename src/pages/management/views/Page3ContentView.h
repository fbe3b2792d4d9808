#pragma once

#include "model/FCPMediaFile.h"
#include "pages/management/views/Page3ScreenServices.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

class AppMenuCommandBus;
class Page3ViewModel;
class Page3DropActions;
class MonitoredFoldersManager;
class MediaPlayback;

// The root of page 3: the library list above the media panel on the left,
// the destination tab bar and the destination panel on the right. Holds
// only presentation state; every decision belongs to the page model.
class Page3ContentView : public QWidget
{
    Q_OBJECT
public:
    // `folders` null: the list shows the page model's library only.
    // `menuCommands` null: the menu's manage-media command does not reach it.
    Page3ContentView(Page3ViewModel &model, Page3ScreenServices services, MonitoredFoldersManager *folders,
                     AppMenuCommandBus *menuCommands = nullptr, QWidget *parent = nullptr);
    ~Page3ContentView() override;

    Page3ViewModel &model() const { return m_model; }
    Page3DropActions &dropActions() const { return *m_dropActions; }

protected:
    // The menu's manage-media command reaches the page only while it is shown.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void openFullScreen(std::shared_ptr<MediaPlayback> player, QImage image, std::optional<FCPMediaFile> file,
                        std::function<void()> dismiss);

    Page3ViewModel &m_model;
    Page3ScreenServices m_services;
    std::unique_ptr<Page3DropActions> m_dropActions;
    QPointer<QWidget> m_fullScreenWindow;
    // What the inline player last told of its media; none before it did.
    std::optional<double> m_previewMediaAspect;
    AppMenuCommandBus *m_menuCommands = nullptr;
    QMetaObject::Connection m_manageMediaCommand;
};

} // namespace rc
