#include "pages/libraries/views/Page1PreviewArea.h"

#include "preview/FullScreenMediaView.h"
#include "preview/MediaInfoPanel.h"
#include "preview/MediaPlayback.h"
#include "preview/VideoPlayerBox.h"

#include <QPointer>
#include <QVBoxLayout>

namespace rc {

namespace {

// What the inline box hands to the full-screen viewer. The page's request
// carries only the file; the box's player and still travel beside it, from
// the box's request to the viewer that the same request makes, on the GUI
// thread and within one call.
struct HandOver {
    QString url;
    std::shared_ptr<MediaPlayback> player;
    QImage image;
};
HandOver &handOver()
{
    static HandOver slot;
    return slot;
}

class PlayerBox final : public Page1PlayerBox
{
public:
    PlayerBox(const PreviewServices &services, QWidget *parent)
        : Page1PlayerBox(parent), m_box(new VideoPlayerBox(services, this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_box);
        m_box->setOnMediaAspectChanged([this](std::optional<double> aspect) { emit mediaAspectChanged(aspect); });
        m_box->setOnRequestFullScreen([this](std::shared_ptr<MediaPlayback> player, QImage image,
                                             std::optional<FCPMediaFile> file, std::function<void()> dismiss) {
            handOver() = HandOver{file ? file->url : QString(), std::move(player), std::move(image)};
            emit fullScreenRequested(file, std::move(dismiss));
            // A request the page did not take leaves nothing behind.
            handOver() = HandOver{};
        });
    }
    void setSelectedFile(const std::optional<FCPMediaFile> &file) override { m_box->setSelectedFile(file); }
    void setTogglePlaybackFlag(bool flag) override
    {
        if (flag == m_playbackFlag)
            return;
        m_playbackFlag = flag;
        m_box->togglePlayback();
    }
    void setRequestFullScreenFlag(bool flag) override
    {
        if (flag == m_fullScreenFlag)
            return;
        m_fullScreenFlag = flag;
        m_box->requestFullScreen();
    }

private:
    VideoPlayerBox *m_box;
    bool m_playbackFlag = false;
    bool m_fullScreenFlag = false;
};

class InfoPanel final : public Page1InfoPanel
{
public:
    InfoPanel(const PreviewServices &services, QWidget *parent)
        : Page1InfoPanel(parent), m_panel(new MediaInfoPanel(services, this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_panel);
    }
    void setSelectedFile(const std::optional<FCPMediaFile> &file) override { m_panel->setSelectedFile(file); }

private:
    MediaInfoPanel *m_panel;
};

} // namespace

Page1PlayerBox *makePlayerBox(const PreviewServices &services, QWidget *parent)
{
    return new PlayerBox(services, parent);
}

Page1InfoPanel *makeInfoPanel(const PreviewServices &services, QWidget *parent)
{
    return new InfoPanel(services, parent);
}

QWidget *makeFullScreenMediaView(FCPMediaFile initialFile, QList<FCPMediaFile> allFiles, FullScreenClose onClose,
                                 std::function<void(bool)> highPriority, const PreviewServices &services,
                                 QWidget *parent)
{
    FullScreenMediaView::Inputs inputs;
    if (handOver().url == initialFile.url) {
        inputs.initialPlayer = handOver().player;
        inputs.initialImage = handOver().image;
    }
    inputs.initialFile = std::move(initialFile);
    inputs.allFiles = std::move(allFiles);
    inputs.onClose = std::move(onClose);
    inputs.setHighPriorityUIInteraction = std::move(highPriority);
    return new FullScreenMediaView(std::move(inputs), services, parent);
}

} // namespace rc
