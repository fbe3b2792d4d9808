#include "pages/management/views/LibraryEmbedModePanel.h"
#include "ui/CurrentPageStack.h"

#include "core/Localizable.h"

#include "pages/management/Page3EmbedQueue.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/Page3ViewKit.h"
#include "pages/management/views/Page3ViewRules.h"
#include "ui/KindColors.h"
#include "ui/ScaledLength.h"
#include "ui/SectionHeaderView.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace rc::page3 {

namespace {

// One mode choice: radio mark, title and description on a line. Only the
// chosen destructive option turns red.
class EmbedModeOption : public QAbstractButton
{
public:
    EmbedModeOption(const QString &title, const QString &description, bool destructive, QWidget *parent)
        : QAbstractButton(parent)
        , m_description(description)
        , m_destructive(destructive)
    {
        setText(title);
        setCheckable(true);
        setAutoExclusive(false); // the model's mode decides, not the click
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return QSize(scaled(this, 14) + 12 + metrics.horizontalAdvance(text()) + 12
                         + QFontMetrics(captionFont()).horizontalAdvance(m_description),
                     std::max(metrics.height(), scaled(this, 14)) + 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const bool chosen = isChecked();
        const bool red = chosen && m_destructive;
        const double dim = isEnabled() ? 1.0 : 0.45;
        auto faded = [dim](QColor color) {
            color.setAlphaF(color.alphaF() * dim);
            return color;
        };
        const QColor primary = palette().color(QPalette::WindowText);
        const QColor markColor = chosen ? (m_destructive ? kindcolors::red() : shellcolors::accent())
                                        : shellcolors::secondaryText();
        const int side = scaled(this, 14);
        const QRect mark(0, (height() - side) / 2, side, side);
        QPixmap pixmap = symbols::pixmap(chosen ? QStringLiteral("circle.inset.filled") : QStringLiteral("circle"), side,
                                         markColor, devicePixelRatioF());
        painter.setOpacity(dim);
        painter.drawPixmap(mark.topLeft(), pixmap);
        painter.setOpacity(1.0);
        int x = mark.right() + 1 + scaled(this, 6);
        painter.setFont(font());
        painter.setPen(faded(red ? kindcolors::red() : primary));
        const int titleWidth = QFontMetrics(font()).horizontalAdvance(text());
        painter.drawText(QRect(x, 0, titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        x += titleWidth + scaled(this, 6);
        painter.setFont(captionFont());
        painter.setPen(faded(chosen ? primary : shellcolors::secondaryText()));
        const QRect rest(x, 0, std::max(0, width() - x), height());
        painter.drawText(rest, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(captionFont()).elidedText(m_description, Qt::ElideRight, rest.width()));
    }

private:
    QFont captionFont() const
    {
        QFont caption = font();
        caption.setPointSizeF(caption.pointSizeF() * 0.9);
        return caption;
    }
    QString m_description;
    bool m_destructive;
};

} // namespace

LibraryEmbedModePanel::LibraryEmbedModePanel(Page3ViewModel &model, Clock &clock, FileIcons &icons,
                                             LibraryEmbedQueueSection::OpenExternalize onOpenExternalize,
                                             QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("page3EmbedPanel"));
    fill(this, 0.12);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new CurrentPageStack(this);
    layout->addWidget(m_stack);

    auto *prompt = new QWidget(m_stack);
    prompt->setObjectName(QStringLiteral("embedPanelPrompt"));
    auto *promptColumn = new QVBoxLayout(prompt);
    const int pad = scaled(this, 20);
    promptColumn->setContentsMargins(pad, pad, pad, pad);
    promptColumn->setSpacing(scaled(this, 12));
    promptColumn->addStretch(1);
    auto *symbol = new QLabel(prompt);
    QColor faint = shellcolors::accent();
    faint.setAlphaF(0.45);
    symbol->setPixmap(symbols::pixmap(QStringLiteral("film.stack.fill"), scaled(this, 48), faint, devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    promptColumn->addWidget(symbol);
    auto *promptText = new QLabel(localized(QStringLiteral("library_embed_subtitle_prompt")),
                                  prompt);
    promptText->setAlignment(Qt::AlignCenter);
    promptText->setWordWrap(true);
    QFont semibold = promptText->font();
    semibold.setWeight(QFont::DemiBold);
    promptText->setFont(semibold);
    QPalette dimmed = promptText->palette();
    dimmed.setColor(QPalette::WindowText, QColor(255, 255, 255, 178));
    promptText->setPalette(dimmed);
    promptColumn->addWidget(promptText);
    promptColumn->addWidget(secondaryLabel(localized(QStringLiteral("library_embed_select_caption")), prompt));
    promptColumn->addStretch(1);
    m_stack->addWidget(prompt);

    auto *content = new QWidget(m_stack);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_modeCard = new QWidget(content);
    m_modeCard->setObjectName(QStringLiteral("embedPanelModeCard"));
    auto *cardColumn = new QVBoxLayout(m_modeCard);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    SectionHeaderView::Options header;
    header.titleKey = QStringLiteral("transfer_options");
    header.systemImage = QStringLiteral("slider.horizontal.3");
    header.iconColor = shellcolors::secondaryText();
    cardColumn->addWidget(new SectionHeaderView(header, m_modeCard));
    auto *options = new QVBoxLayout;
    options->setContentsMargins(scaled(this, 12), scaled(this, 4), scaled(this, 12), scaled(this, 4));
    options->setSpacing(scaled(this, 8));
    m_copy = new EmbedModeOption(localized(QStringLiteral("library_embed_mode_copy")),
                                 localized(QStringLiteral("library_embed_mode_copy_desc")), false, m_modeCard);
    m_copy->setObjectName(QStringLiteral("embedModeCopy"));
    m_moveAndDelete = new EmbedModeOption(
        localized(QStringLiteral("library_embed_mode_move_delete")),
        localized(QStringLiteral("library_embed_mode_move_delete_desc")), true, m_modeCard);
    m_moveAndDelete->setObjectName(QStringLiteral("embedModeMoveDelete"));
    options->addWidget(m_copy);
    options->addWidget(m_moveAndDelete);
    cardColumn->addLayout(options);
    column->addWidget(m_modeCard);

    auto *queueBox = new QWidget(content);
    m_queueColumn = new QVBoxLayout(queueBox);
    const int margin = scaled(this, 12);
    m_queueColumn->setContentsMargins(margin, margin, margin, margin);
    m_queueColumn->setSpacing(scaled(this, 8));
    m_section = new LibraryEmbedQueueSection(model, clock, icons, std::move(onOpenExternalize), queueBox);
    m_queueColumn->addWidget(m_section, 1);
    m_queueColumn->addStretch(0);
    column->addWidget(queueBox, 1);
    m_stack->addWidget(content);

    for (const auto &[button, mode] : {std::pair{m_copy, LibraryEmbedMode::copy},
                                       std::pair{m_moveAndDelete, LibraryEmbedMode::moveAndDelete}}) {
        connect(button, &QAbstractButton::clicked, this, [this, mode] {
            if (!m_model.embedQueue().libraryEmbedState()
                || m_model.transferActivity().activeTransfer().kind == ActiveTransfer::Kind::externalToLibrary)
                return refresh();
            LibraryEmbedQueueState state = *m_model.embedQueue().libraryEmbedState();
            state.embedMode = mode;
            m_model.embedQueue().setLibraryEmbedState(std::move(state));
            refresh(); // a click on the chosen option must not clear its mark
        });
    }
    connect(&model.embedQueue(), &Page3EmbedQueue::libraryEmbedStateChanged, this, &LibraryEmbedModePanel::refresh);
    connect(&model.transferActivity(), &Page3TransferActivity::activeTransferChanged, this,
            &LibraryEmbedModePanel::refresh);
    refresh();
}

QAbstractButton *LibraryEmbedModePanel::option(LibraryEmbedMode mode) const
{
    return mode == LibraryEmbedMode::copy ? m_copy : m_moveAndDelete;
}

bool LibraryEmbedModePanel::showsPrompt() const
{
    return m_stack->currentIndex() == 0;
}

bool LibraryEmbedModePanel::showsModeCard() const
{
    return !showsPrompt() && m_modeCard->isVisibleTo(this);
}

void LibraryEmbedModePanel::refresh()
{
    const std::optional<LibraryEmbedQueueState> &state = m_model.embedQueue().libraryEmbedState();
    m_stack->setCurrentIndex(state ? 1 : 0);
    m_modeCard->setVisible(state && state->mediaLocationIsInLibrary);
    const LibraryEmbedMode mode = state ? state->embedMode : LibraryEmbedMode::copy;
    m_copy->setChecked(mode == LibraryEmbedMode::copy);
    m_moveAndDelete->setChecked(mode == LibraryEmbedMode::moveAndDelete);
    const bool running = m_model.transferActivity().activeTransfer().kind == ActiveTransfer::Kind::externalToLibrary;
    m_copy->setEnabled(!running);
    m_moveAndDelete->setEnabled(!running);
    // A card that does not grow leaves the space below it empty.
    const bool grows = m_section->sizePolicy().verticalPolicy() == QSizePolicy::Expanding;
    m_queueColumn->setStretch(0, grows ? 1 : 0);
    m_queueColumn->setStretch(1, grows ? 0 : 1);
}

} // namespace rc::page3
