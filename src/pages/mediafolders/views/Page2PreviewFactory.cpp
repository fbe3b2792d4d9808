#include "pages/mediafolders/views/Page2ScreenServices.h"

#include "preview/FullScreenMediaView.h"
#include "preview/MediaInfoPanel.h"
#include "preview/MediaPlayback.h"
#include "preview/VideoPlayerBox.h"

#include <QKeyEvent>
#include <QLabel>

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

// The preview's stand-in: the selected file's name on the player's dark
// area, its kind and path beside it.
class StandInPreviewArea final : public Page2PreviewArea
{
public:
    explicit StandInPreviewArea(QWidget *parent)
        : m_player(new QLabel(parent))
        , m_info(new QLabel(parent))
    {
        m_player->setAlignment(Qt::AlignCenter);
        m_player->setObjectName(QStringLiteral("page2PreviewPlayer"));
        m_player->setStyleSheet(QStringLiteral("background: black; color: #d9d9d9; border-radius: 6px;"));
        m_player->setWordWrap(true);
        m_info->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        m_info->setObjectName(QStringLiteral("page2PreviewInfo"));
        m_info->setStyleSheet(QStringLiteral("background: #1f1f1f; color: #98989d; padding: 8px; border-radius: 6px;"));
        m_info->setWordWrap(true);
        m_player->installEventFilter(&m_doubleClick);
        m_doubleClick.area = this;
        setSelectedFile(std::nullopt);
    }
    QWidget *player() override { return m_player; }
    QWidget *infoPanel() override { return m_info; }
    void setSelectedFile(const std::optional<FCPMediaFile> &file) override
    {
        m_file = file;
        m_player->setText(file ? file->name : QString());
        m_info->setText(file ? file->url : QString());
    }
    void setInfoWidth(double) override {}
    void requestFullScreen() override
    {
        if (onRequestFullScreen)
            onRequestFullScreen(nullptr, m_file, [] {});
    }

private:
    struct DoubleClick final : QObject {
        StandInPreviewArea *area = nullptr;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::MouseButtonDblClick && area->onRequestFullScreen && area->m_file) {
                area->onRequestFullScreen(nullptr, area->m_file, [] {});
                return true;
            }
            return false;
        }
    };
    QLabel *m_player;
    QLabel *m_info;
    std::optional<FCPMediaFile> m_file;
    DoubleClick m_doubleClick;
};

class StandInViewer final : public QLabel
{
public:
    StandInViewer(FCPMediaFile file, std::function<void(FCPMediaFile)> onClose)
        : m_file(std::move(file))
        , m_onClose(std::move(onClose))
    {
        setObjectName(QStringLiteral("page2FullScreenViewer"));
        setAlignment(Qt::AlignCenter);
        setStyleSheet(QStringLiteral("background: black; color: white;"));
        setText(m_file.name);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space) && m_onClose) {
            auto close = m_onClose;
            close(m_file);
            return;
        }
        QLabel::keyPressEvent(event);
    }

private:
    FCPMediaFile m_file;
    std::function<void(FCPMediaFile)> m_onClose;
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
