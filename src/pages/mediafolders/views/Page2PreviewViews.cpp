#include "pages/mediafolders/views/Page2ScreenServices.h"

#include "preview/FullScreenMediaView.h"
#include "preview/MediaInfoPanel.h"
#include "preview/MediaPlayback.h"
#include "preview/VideoPlayerBox.h"

namespace rc {
namespace {

class PreviewLibraryArea final : public Page2PreviewArea
{
public:
    PreviewLibraryArea(const PreviewServices &services, QWidget *parent)
        : m_box(new VideoPlayerBox(services, parent))
        , m_panel(new MediaInfoPanel(services, parent))
    {
        m_box->setObjectName(QStringLiteral("page2PreviewPlayer"));
        m_panel->setObjectName(QStringLiteral("page2PreviewInfo"));
        // The box's still is not passed on: the viewer shows the player or
        // loads the file itself.
        m_box->setOnRequestFullScreen([this](std::shared_ptr<MediaPlayback> player, QImage,
                                             std::optional<FCPMediaFile> file, std::function<void()> dismiss) {
            if (onRequestFullScreen)
                onRequestFullScreen(std::move(player), std::move(file), std::move(dismiss));
            else if (dismiss)
                dismiss();
        });
        m_box->setOnMediaAspectChanged([this](std::optional<double> aspect) {
            if (onMediaAspectChanged)
                onMediaAspectChanged(aspect);
        });
    }
    QWidget *player() override { return m_box; }
    QWidget *infoPanel() override { return m_panel; }
    void setSelectedFile(const std::optional<FCPMediaFile> &file) override
    {
        m_box->setSelectedFile(file);
        m_panel->setSelectedFile(file);
    }
    void setInfoWidth(double width) override { m_panel->setPanelWidth(qRound(width)); }
    void togglePlayback() override { m_box->togglePlayback(); }
    void requestFullScreen() override { m_box->requestFullScreen(); }

private:
    VideoPlayerBox *m_box;
    MediaInfoPanel *m_panel;
};

} // namespace

Page2PreviewFactory Page2PreviewFactory::standard(PreviewServices services,
                                                  std::function<void(bool)> setHighPriorityUIInteraction)
{
    Page2PreviewFactory factory;
    factory.makeArea = [services](QWidget *parent) -> std::unique_ptr<Page2PreviewArea> {
        return std::make_unique<PreviewLibraryArea>(services, parent);
    };
    factory.makeFullScreenViewer = [services, setHighPriorityUIInteraction](FCPMediaFile file, QList<FCPMediaFile> allFiles,
                                                                  std::shared_ptr<MediaPlayback> player,
                                                                  std::function<void(FCPMediaFile)> close) -> QWidget * {
        FullScreenMediaView::Inputs inputs;
        inputs.initialFile = std::move(file);
        inputs.allFiles = std::move(allFiles);
        inputs.initialPlayer = std::move(player);
        inputs.onClose = [close = std::move(close)](const FCPMediaFile &shown) {
            if (close)
                close(shown);
        };
        inputs.setHighPriorityUIInteraction = setHighPriorityUIInteraction;
        return new FullScreenMediaView(std::move(inputs), services);
    };
    return factory;
}

} // namespace rc
