#include "pages/mediafolders/views/Page2ScreenServices.h"

#include "core/Localizable.h"
#include "ui/ScaledFont.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace rc {
namespace {

class StandardRemovalAlert final : public FolderRemovalAlert
{
public:
    Answer ask(QWidget *parent) override
    {
        QMessageBox box(parent);
        box.setIcon(QMessageBox::Warning);
        box.setText(localized(QStringLiteral("remove_folder_title")));
        box.setInformativeText(localized(QStringLiteral("remove_folder_message")));
        QPushButton *remove = box.addButton(localized(QStringLiteral("remove")), QMessageBox::AcceptRole);
        QPushButton *cancel = box.addButton(localized(QStringLiteral("cancel")), QMessageBox::RejectRole);
        box.setEscapeButton(cancel);
        box.setDefaultButton(remove);
        auto *check = new QCheckBox(localized(QStringLiteral("remove_library_dont_ask")));
        box.setCheckBox(check);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        return {box.clickedButton() == remove, check->isChecked()};
    }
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

FolderRemovalAlert &FolderRemovalAlert::standard()
{
    static StandardRemovalAlert alert;
    return alert;
}

Page2PreviewFactory Page2PreviewFactory::standIn()
{
    Page2PreviewFactory factory;
    factory.makeArea = [](QWidget *parent) -> std::unique_ptr<Page2PreviewArea> {
        return std::make_unique<StandInPreviewArea>(parent);
    };
    factory.makeFullScreenViewer = [](FCPMediaFile file, QList<FCPMediaFile>, std::shared_ptr<MediaPlayback>,
                                      std::function<void(FCPMediaFile)> close) {
        return new StandInViewer(std::move(file), std::move(close));
    };
    return factory;
}

bool isOptionKeyHeld(const Page2ScreenServices &services)
{
    if (services.isOptionHeld)
        return services.isOptionHeld();
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

} // namespace rc
