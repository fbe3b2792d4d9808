#include "shell/StartupScreen.h"

#include "ui/DonutProgressView.h"
#include "ui/ScaledLength.h"
#include "ui/ShellColors.h"
#include "ui/WrappedLabel.h"
#include "core/Localizable.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace rc {
namespace {

constexpr int kDetailCornerRadius = 4;

QFont relativeFont(const QWidget *widget, double factor, bool bold)
{
    QFont font = widget->font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

// A wrapped label centred in a row of its own. Its height is then asked for
// the width the row gives it (at most its maximum width): placed in the
// column with an alignment, it would be asked for the column's full width and
// cut its second line off.
QHBoxLayout *centredRow(QLabel *label)
{
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(label, 1000);
    row->addStretch(1);
    return row;
}

void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

StartupScreen::StartupScreen(StartupScreenSource &source, QWidget *parent) : QWidget(parent), m_source(&source)
{
    setObjectName(QStringLiteral("startupScreen"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, shellcolors::grey(0.12));
    setPalette(palette);

    m_ring = new DonutProgressView(24, 3, this);
    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignCenter);

    m_failure = new WrappedLabel(this);
    m_failure->setAlignment(Qt::AlignCenter);
    setTextColor(m_failure, shellcolors::failureText());
    m_retry = new QPushButton(localized(QStringLiteral("다시 시도")), this);
    m_retry->setDefault(true);
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_source)
            m_source->retryAfterFailure();
    });

    m_message = new WrappedLabel(this);
    m_message->setAlignment(Qt::AlignCenter);
    setTextColor(m_message, shellcolors::secondaryText());

    m_details = new WrappedLabel;
    m_details->setObjectName(QStringLiteral("startupDetailLines"));
    m_details->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_details->setTextFormat(Qt::PlainText);
    setTextColor(m_details, shellcolors::secondaryText());
    m_detailBox = new QScrollArea(this);
    m_detailBox->setWidget(m_details);
    m_detailBox->setWidgetResizable(true);
    m_detailBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_detailBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_detailBox->setFrameShape(QFrame::NoFrame);
    m_detailBox->setObjectName(QStringLiteral("startupDetails"));
    // The box's card is painted by this screen (see paintEvent) through its
    // clear viewport and text; only its scroll bar keeps a style sheet, for
    // the bar's look. A sheet over the whole box polished and matched each of
    // its parts before the first frame (0.8 million instructions).
    m_detailBox->viewport()->setAutoFillBackground(false);
    m_details->setAutoFillBackground(false);
    m_detailBox->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar { background: %1; border-radius: %2px; }")
            .arg(shellcolors::grey(0.16).name())
            .arg(kDetailCornerRadius));

    m_percentage = new QLabel(this);
    m_percentage->setObjectName(QStringLiteral("startupPercentage"));
    m_percentage->setAlignment(Qt::AlignCenter);
    setTextColor(m_percentage, shellcolors::secondaryText());

    auto *column = new QVBoxLayout;
    column->setAlignment(Qt::AlignCenter);
    column->addWidget(m_ring, 0, Qt::AlignHCenter);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addLayout(centredRow(m_failure));
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addLayout(centredRow(m_message));
    column->addWidget(m_detailBox, 0, Qt::AlignHCenter);
    column->addWidget(m_percentage, 0, Qt::AlignHCenter);

    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    outer->addLayout(column);
    outer->addStretch(1);

    // Until the screen is first shown only the message's place is in the
    // column; refresh() fills it in then.
    m_failure->hide();
    m_retry->hide();
    m_detailBox->hide();

    connect(&source, &StartupScreenSource::phaseChanged, this, &StartupScreen::refresh);
    connect(&source, &StartupScreenSource::stateChanged, this, &StartupScreen::refresh);
    applyScale();
}

void StartupScreen::paintEvent(QPaintEvent *)
{
    if (m_detailBox->isHidden())
        return;
    // The rounded card under the box and, within the box, under its text
    // where it has scrolled to: the two the box's style sheet drew, one over
    // the other (their edges meet at the left corners).
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect box = m_detailBox->geometry();
    painter.setClipRect(box);
    for (const QRect &card : {box, QRect(m_details->mapTo(this, QPoint()), m_details->size())}) {
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(card), kDetailCornerRadius, kDetailCornerRadius);
        painter.fillPath(rounded, shellcolors::grey(0.16));
    }
}

void StartupScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_waitingForShow)
        refresh();
}

void StartupScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        applyScale();
    QWidget::changeEvent(event);
}

void StartupScreen::applyScale()
{
    for (QVBoxLayout *layout : findChildren<QVBoxLayout *>())
        layout->setSpacing(scaled(this, 18));
    m_title->setFont(relativeFont(this, 1.0, true));
    const QFont subheadline = relativeFont(this, 11.0 / 13.0, false);
    m_message->setFont(subheadline);
    m_failure->setFont(subheadline);
    m_failure->setMaximumWidth(scaled(this, 420));
    m_message->setMaximumWidth(scaled(this, 420));
    const QFont caption = relativeFont(this, 10.0 / 13.0, false);
    m_details->setFont(caption);
    m_details->setContentsMargins(scaled(this, 10), scaled(this, 8), scaled(this, 10), scaled(this, 8));
    m_percentage->setFont(caption);
    m_detailBox->setFixedWidth(scaled(this, 420));
    m_detailBox->setMinimumHeight(scaled(this, 120));
    m_detailBox->setMaximumHeight(scaled(this, 180));
    m_ring->updateGeometry();
}

void StartupScreen::refresh()
{
    if (!m_source)
        return;
    // Every text given to a label is measured at the next layout, and the
    // window is laid out before it is shown, while the restore has not
    // started: a hidden screen's labels wait for it to be shown, so that
    // the first frame measures the texts it draws, once.
    if (!isVisible()) {
        m_waitingForShow = true;
        return;
    }
    m_waitingForShow = false;
    if (m_title->text().isEmpty())
        m_title->setText(localized(QStringLiteral("앱 데이터 복원 중")));
    const auto failure = m_source->failureMessage();
    m_ring->setProgress(m_source->progress());
    m_failure->setVisible(failure.has_value());
    m_retry->setVisible(failure.has_value());
    m_message->setVisible(!failure);
    if (failure) {
        m_failure->setText(*failure);
        m_retry->setEnabled(m_source->phase() == StartupScreenSource::Phase::failed &&
                            !m_source->hasBootstrapTask());
        m_detailBox->setVisible(false);
    } else {
        m_message->setText(m_source->message());
        QStringList rows;
        for (const QString &line : m_source->detailLines())
            rows.append(QStringLiteral("\u2022 ") + localized(line));
        m_details->setText(rows.join(QLatin1Char('\n')));
        m_detailBox->setVisible(!rows.isEmpty());
    }
    const double fraction = std::isnan(m_source->progress()) ? 0.0 : std::clamp(m_source->progress(), 0.0, 1.0);
    m_percentage->setText(QStringLiteral("%1%").arg(qRound(fraction * 100)));
}

QString StartupScreen::shownMessage() const
{
    return isShowingFailure() ? m_failure->text() : m_message->text();
}

bool StartupScreen::isShowingFailure() const
{
    return !m_failure->isHidden();
}

bool StartupScreen::isDetailBoxShown() const
{
    return !m_detailBox->isHidden();
}

bool StartupScreen::isRetryEnabled() const
{
    return !m_retry->isHidden() && m_retry->isEnabled();
}

QString StartupScreen::percentageText() const
{
    return m_percentage->text();
}

} // namespace rc
