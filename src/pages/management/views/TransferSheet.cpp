#include "pages/management/views/TransferSheet.h"

#include "core/Localizable.h"

#include "pages/management/views/Page3ViewRules.h"
#include "ui/ScaledLength.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rc::page3 {

SheetButtonBar::SheetButtonBar(SheetButtonBarSpec spec, QWidget *parent)
    : QWidget(parent)
    , m_spec(std::move(spec))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_spec.cancelAction) {
        m_cancel = new QPushButton(localized(m_spec.cancelTitle), this);
        m_cancel->setObjectName(QStringLiteral("sheetCancel"));
        m_cancel->setMinimumWidth(scaled(this, 80));
        connect(m_cancel, &QPushButton::clicked, this, &SheetButtonBar::cancel);
        layout->addWidget(m_cancel);
    }
    layout->addStretch(1);
    m_primary = new QPushButton(m_spec.primaryTitle, this);
    m_primary->setObjectName(QStringLiteral("sheetPrimary"));
    m_primary->setMinimumWidth(scaled(this, m_cancel ? 100 : 80));
    const QColor tint = m_spec.primaryTint.value_or(shellcolors::accent());
    m_primary->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 5px;"
                                            " padding: 4px 12px; }"
                                            "QPushButton:disabled { background: %2; color: #8e8e93; }")
                                 .arg(tint.name(), shellcolors::grey(0.25).name()));
    m_primary->setEnabled(!m_spec.primaryDisabled);
    connect(m_primary, &QPushButton::clicked, this, [this] {
        if (!m_spec.primaryDisabled && m_spec.primaryAction)
            m_spec.primaryAction();
    });
    layout->addWidget(m_primary);
    for (QPushButton *button : {m_cancel, m_primary})
        if (button)
            button->setAutoDefault(false);
    applyDefault();
}

void SheetButtonBar::setPrimaryDisabled(bool disabled)
{
    m_spec.primaryDisabled = disabled;
    m_primary->setEnabled(!disabled);
    applyDefault();
}

void SheetButtonBar::setReturnKey(SheetReturnKey key)
{
    m_spec.returnKey = key;
    applyDefault();
}

QPushButton *SheetButtonBar::defaultButton() const
{
    if (m_spec.returnKey == SheetReturnKey::triggersCancel)
        return m_cancel;
    return m_spec.primaryDisabled ? nullptr : m_primary;
}

void SheetButtonBar::applyDefault()
{
    // Only the look: the keys themselves are routed by handleKey.
    QPushButton *chosen = defaultButton();
    for (QPushButton *button : {m_cancel, m_primary})
        if (button)
            button->setDefault(button == chosen);
}

void SheetButtonBar::cancel()
{
    if (m_spec.cancelAction)
        m_spec.cancelAction();
}

bool SheetButtonBar::handleKey(int key)
{
    if (key == Qt::Key_Escape) {
        cancel();
        return bool(m_spec.cancelAction);
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (m_spec.returnKey == SheetReturnKey::triggersCancel) {
        cancel();
        return true;
    }
    if (!m_spec.primaryDisabled && m_spec.primaryAction)
        m_spec.primaryAction();
    return true;
}

TransferSheetScaffold::TransferSheetScaffold(const TransferSheetScaffoldSpec &spec, QWidget *content,
                                             QWidget *footer, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("transferSheetScaffold"));
    // The width is the sheet's own, not the text scale's.
    setFixedWidth(spec.width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, scaled(this, 4), 0, 0);
    column->setSpacing(scaled(this, 16));
    auto *header = new QVBoxLayout;
    header->setContentsMargins(0, scaled(this, 20), 0, 0);
    header->setSpacing(scaled(this, 8));
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("sheetIcon"));
    const int side = scaled(this, 36);
    icon->setPixmap(symbols::pixmap(spec.iconSystemName, side, spec.iconColor, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    header->addWidget(icon);
    m_title = new QLabel(spec.title, this);
    m_title->setObjectName(QStringLiteral("sheetTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QFont headline = m_title->font();
    headline.setBold(true);
    m_title->setFont(headline);
    header->addWidget(m_title);
    if (spec.subtitle && !spec.subtitle->isEmpty()) {
        m_subtitle = new QLabel(*spec.subtitle, this);
        m_subtitle->setObjectName(QStringLiteral("sheetSubtitle"));
        m_subtitle->setTextFormat(Qt::PlainText);
        m_subtitle->setAlignment(Qt::AlignCenter);
        m_subtitle->setWordWrap(true);
        m_subtitle->setContentsMargins(scaled(this, 20), 0, scaled(this, 20), 0);
        m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(shellcolors::secondaryText().name()));
        header->addWidget(m_subtitle);
    }
    column->addLayout(header);
    if (content)
        column->addWidget(content);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    column->addWidget(divider);
    if (footer) {
        auto *footerBox = new QHBoxLayout;
        footerBox->setContentsMargins(scaled(this, 20), 0, scaled(this, 20), scaled(this, 12));
        footerBox->addWidget(footer);
        column->addLayout(footerBox);
    }
}

void TransferSheetScaffold::setTitle(const QString &title)
{
    m_title->setText(title);
}

TransferSheet::TransferSheet(QWidget *parent)
    : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    // Before the sheet's contents are made: they take their sizes from it.
    if (parent)
        applyOwnersTextSize(this, parent);
}

void TransferSheet::setScaffold(TransferSheetScaffold *scaffold, SheetButtonBar *bar)
{
    m_scaffold = scaffold;
    m_bar = bar;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(scaffold);
}

void TransferSheet::reject()
{
    // The window's close button and Escape mean the same; the sheet itself
    // closes when its owner's state says so.
    if (m_bar)
        m_bar->cancel();
    else
        QDialog::reject();
}

void TransferSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QDialog::keyPressEvent(event);
        return;
    }
    if (m_bar && m_bar->handleKey(event->key())) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        event->accept(); // never Qt's own default-button guess
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace rc::page3
