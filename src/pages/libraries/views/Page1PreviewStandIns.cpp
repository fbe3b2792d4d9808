#include "pages/libraries/views/Page1PreviewArea.h"

#include "core/Localizable.h"
#include "pages/libraries/views/Page1Widgets.h"
#include "ui/KindColors.h"
#include "ui/ShellColors.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace rc {

namespace {

void paintBox(QWidget *widget, const QString &title, const QString &line)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(widget->rect()).adjusted(0, 0, 0, 0), 6, 6);
    painter.fillPath(shape, QColor(0, 0, 0));
    painter.setPen(shellcolors::secondaryText());
    painter.setFont(scaledFont(widget, TextStyle::caption));
    painter.drawText(widget->rect().adjusted(10, 8, -10, -8), Qt::AlignTop | Qt::AlignLeft, title);
    painter.setPen(kindcolors::primaryText());
    painter.setFont(scaledFont(widget, TextStyle::headline));
    painter.drawText(widget->rect().adjusted(10, 8, -10, -8), Qt::AlignCenter | Qt::TextWordWrap, line);
}

class PlayerBoxStandIn final : public Page1PlayerBox
{
public:
    explicit PlayerBoxStandIn(QWidget *parent) : Page1PlayerBox(parent)
    {
        setObjectName(QStringLiteral("PlayerBoxStandIn"));
    }
    void setSelectedFile(const std::optional<FCPMediaFile> &file) override
    {
        m_file = file;
        update();
    }
    void setTogglePlaybackFlag(bool flag) override
    {
        if (flag == m_playbackFlag)
            return;
        m_playbackFlag = flag;
        m_playing = !m_playing;
        update();
    }
    void setRequestFullScreenFlag(bool flag) override
    {
        if (flag == m_fullScreenFlag)
            return;
        m_fullScreenFlag = flag;
        emit fullScreenRequested(m_file, [] {});
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        paintBox(this, m_playing ? QStringLiteral("▶") : QStringLiteral("Preview"),
                 m_file ? m_file->name : QString());
    }
    void mouseDoubleClickEvent(QMouseEvent *) override { emit fullScreenRequested(m_file, [] {}); }

private:
    std::optional<FCPMediaFile> m_file;
    bool m_playbackFlag = false;
    bool m_fullScreenFlag = false;
    bool m_playing = false;
};

class InfoPanelStandIn final : public Page1InfoPanel
{
public:
    explicit InfoPanelStandIn(QWidget *parent) : Page1InfoPanel(parent)
    {
        setObjectName(QStringLiteral("InfoPanelStandIn"));
    }
    void setSelectedFile(const std::optional<FCPMediaFile> &file) override
    {
        m_file = file;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        paintBox(this, QStringLiteral("Info"), m_file ? m_file->size : QString());
    }

private:
    std::optional<FCPMediaFile> m_file;
};

class FullScreenStandIn final : public QWidget
{
public:
    FullScreenStandIn(FCPMediaFile initial, QList<FCPMediaFile> all, FullScreenClose onClose, QWidget *parent)
        : QWidget(parent), m_all(std::move(all)), m_onClose(std::move(onClose))
    {
        setObjectName(QStringLiteral("FullScreenStandIn"));
        setFocusPolicy(Qt::StrongFocus);
        for (int i = 0; i < m_all.size(); ++i)
            if (m_all[i].id == initial.id)
                m_index = i;
        if (m_index < 0) {
            m_all.prepend(initial);
            m_index = 0;
        }
    }

protected:
    void paintEvent(QPaintEvent *) override { paintBox(this, QStringLiteral("Full screen · Esc"), m_all[m_index].name); }
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Escape:
            if (m_onClose)
                m_onClose(m_all[m_index]);
            return;
        case Qt::Key_Right:
        case Qt::Key_Down:
            m_index = std::min<int>(m_index + 1, int(m_all.size()) - 1);
            update();
            return;
        case Qt::Key_Left:
        case Qt::Key_Up:
            m_index = std::max(m_index - 1, 0);
            update();
            return;
        default:
            QWidget::keyPressEvent(event);
        }
    }

private:
    QList<FCPMediaFile> m_all;
    int m_index = -1;
    FullScreenClose m_onClose;
};

} // namespace

Page1PlayerBox *makePlayerBox(QWidget *parent)
{
    return new PlayerBoxStandIn(parent);
}

Page1InfoPanel *makeInfoPanel(QWidget *parent)
{
    return new InfoPanelStandIn(parent);
}

QWidget *makeFullScreenMediaView(FCPMediaFile initialFile, QList<FCPMediaFile> allFiles, FullScreenClose onClose,
                                 QWidget *parent)
{
    return new FullScreenStandIn(std::move(initialFile), std::move(allFiles), std::move(onClose), parent);
}

} // namespace rc
