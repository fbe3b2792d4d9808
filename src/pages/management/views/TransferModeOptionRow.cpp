#include "pages/management/views/TransferModeOptionRow.h"
#include "pages/management/views/Page3ViewKit.h"

#include "ui/KindColors.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLength.h"
#include "ui/SectionHeaderView.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace rc::page3 {

namespace {

// The radio mark, painted rather than shown as a pixmap so a row disabled
// during a run keeps its colour (dimmed), red for a move.
class ModeRadioMark : public QLabel
{
public:
    using QLabel::QLabel;
    void setMark(bool selected, const QColor &color)
    {
        m_selected = selected;
        m_color = color;
        setProperty("radioColor", color);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.5);
        symbols::paint(painter, QRectF(rect()),
                       m_selected ? QStringLiteral("circle.inset.filled") : QStringLiteral("circle"), m_color);
    }

private:
    bool m_selected = false;
    QColor m_color;
};

} // namespace

TransferModeOptionRow::TransferModeOptionRow(TransferMode mode, const QString &title, const QString &description,
                                             QWidget *parent)
    : QToolButton(parent)
    , m_mode(mode)
{
    setAutoRaise(true);
    setAccessibleName(title);
    setAccessibleDescription(description);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *rowLayout = new QHBoxLayout(this);
    rowLayout->setContentsMargins(0, 2, 0, 2);
    rowLayout->setSpacing(scaled(this, 6));
    m_radio = new ModeRadioMark(this);
    m_radio->setFixedSize(scaled(this, 14), scaled(this, 14));
    m_title = new QLabel(title, this);
    m_title->setFont(scaledFont(this, TextStyle::callout));
    m_description = new QLabel(description, this);
    m_description->setFont(scaledFont(this, TextStyle::caption));
    m_description->setWordWrap(true);
    for (QLabel *label : {m_radio, m_title, m_description}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Inside a button a label would take the button's text role and
        // ignore the colours setChoice gives it.
        label->setForegroundRole(QPalette::WindowText);
        label->setTextFormat(Qt::PlainText);
    }
    rowLayout->addWidget(m_radio);
    rowLayout->addWidget(m_title);
    rowLayout->addWidget(m_description, 1);
    setMinimumHeight(rowLayout->sizeHint().height());
    setChoice(false, false);
}

void TransferModeOptionRow::setChoice(bool selected, bool destructive)
{
    const QColor mark = !selected ? shellcolors::secondaryText()
                        : destructive ? kindcolors::red()
                                      : shellcolors::accent();
    static_cast<ModeRadioMark *>(m_radio)->setMark(selected, mark);
    setTextColour(m_title, selected && destructive ? kindcolors::red() : kindcolors::primaryText());
    setTextColour(m_description, selected ? kindcolors::primaryText() : shellcolors::secondaryText());
}

QVBoxLayout *addTransferOptionsHeader(QVBoxLayout *column, QWidget *owner)
{
    SectionHeaderView::Options header;
    header.titleKey = QStringLiteral("transfer_options");
    header.systemImage = QStringLiteral("slider.horizontal.3");
    header.iconColor = shellcolors::secondaryText();
    header.dividerHorizontalPadding = 8;
    column->addWidget(new SectionHeaderView(header, owner));
    auto *list = new QVBoxLayout;
    list->setContentsMargins(scaled(owner, 12), scaled(owner, 4), scaled(owner, 12), scaled(owner, 4));
    list->setSpacing(scaled(owner, 8));
    column->addLayout(list);
    return list;
}

} // namespace rc::page3
