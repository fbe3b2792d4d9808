#include "pages/management/views/TransferProgressHeaderView.h"

#include "core/Localizable.h"

#include "core/Clock.h"
#include "model/TransferActivityState.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/Page3ViewRules.h"
#include "ui/KindColors.h"
#include "ui/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

namespace rc::page3 {

TransferProgressHeaderView::TransferProgressHeaderView(TransferActivityState &activity, Clock &clock,
                                                       std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent)
    , m_activity(activity)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("page3ProgressHeader"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(120);
    m_bar->setMaximumHeight(6);
    QFont digits = font();
    digits.setStyleHint(QFont::Monospace);
    digits.setFamily(QStringLiteral("monospace"));
    const QFontMetrics metrics(digits);
    m_percent = new QLabel(this);
    m_percent->setFont(digits);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_percent->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("100%")));
    m_separator = new QLabel(QStringLiteral("·"), this);
    m_remaining = new QLabel(this);
    m_remaining->setFont(digits);
    m_remaining->setFixedWidth(metrics.horizontalAdvance(widestRemainingTimeText()));
    m_cancel = new QToolButton(this);
    m_cancel->setAutoRaise(true);
    m_cancel->setIcon(QIcon(symbols::pixmap(QStringLiteral("xmark.circle.fill"), 14, kindcolors::red(), 2)));
    m_cancel->setToolTip(localized(QStringLiteral("transfer_cancel_help")));
    connect(m_cancel, &QToolButton::clicked, this, [onCancel = std::move(onCancel)] { onCancel(); });
    for (QWidget *child : std::initializer_list<QWidget *>{m_bar, m_percent, m_separator, m_remaining, m_cancel})
        layout->addWidget(child);
    connect(&activity, &TransferActivityState::activeTransferStateChanged, this, &TransferProgressHeaderView::refresh);
    // Only the remaining-time cell follows the clock; the rest waits for reports.
    auto *timer = new QTimer(this);
    timer->setInterval(1000);
    connect(timer, &QTimer::timeout, this, &TransferProgressHeaderView::tick);
    timer->start();
    refresh();
}

QString TransferProgressHeaderView::remainingText() const
{
    return m_remaining->text();
}

void TransferProgressHeaderView::tick()
{
    if (const auto &state = m_activity.activeTransferState())
        m_remaining->setText(remainingTimeText(*state, m_clock.now()));
}

void TransferProgressHeaderView::setCancelDisabled(bool disabled)
{
    m_cancel->setEnabled(!disabled);
}

void TransferProgressHeaderView::setDestinationId(const QUuid &destinationId)
{
    m_destinationId = destinationId;
    refresh();
}

void TransferProgressHeaderView::setCancelHelp(const QString &help)
{
    m_cancel->setToolTip(help);
}

void TransferProgressHeaderView::refresh()
{
    const std::optional<ActiveTransferState> &state = m_activity.activeTransferState();
    const bool ours = state && (!m_destinationId || state->destinationId == *m_destinationId);
    setVisible(ours);
    if (!ours)
        return;
    const double progress = std::isfinite(state->progress) ? std::clamp(state->progress, 0.0, 1.0) : 0.0;
    m_bar->setValue(int(progress * 1000));
    m_percent->setText(QString::number(percentage(progress)) + QStringLiteral("%"));
    m_remaining->setText(remainingTimeText(*state, m_clock.now()));
    setToolTip(progressStatusLine(*state, m_clock.now()));
}

void TransferProgressHeaderView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    chooseLayout();
}

void TransferProgressHeaderView::chooseLayout()
{
    // The wide line needs the bar, both cells, the separator and the button.
    const int wideWidth = 120 + m_percent->width() + m_separator->sizeHint().width() + m_remaining->width()
                          + m_cancel->sizeHint().width() + 4 * 6;
    m_wide = width() >= wideWidth;
    m_bar->setFixedWidth(m_wide ? 120 : 50);
    m_separator->setVisible(m_wide);
    m_remaining->setVisible(m_wide);
}

} // namespace rc::page3
