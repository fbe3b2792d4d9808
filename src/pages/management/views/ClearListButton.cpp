#include "pages/management/views/ClearListButton.h"

#include "core/Localizable.h"

#include "pages/management/views/Page3ViewRules.h"
#include "ui/KindColors.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLength.h"
#include "ui/SymbolIcons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace rc::page3 {

ClearListButton::ClearListButton(std::function<void()> onClear, QWidget *parent)
    : QWidget(parent)
    , m_button(new QPushButton(this))
{
    setObjectName(QStringLiteral("page3ClearList"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(scaled(this, 12), scaled(this, 4), scaled(this, 12), scaled(this, 8));
    layout->addStretch(1);
    layout->addWidget(m_button);
    m_button->setText(localized(QStringLiteral("목록 비우기")));
    m_button->setIcon(QIcon(symbols::pixmap(QStringLiteral("trash"), 12, kindcolors::red(), devicePixelRatioF())));
    m_button->setFont(scaledFont(this, TextStyle::caption2));
    // Bordered, small and tinted red, as the design's destructive control.
    m_button->setStyleSheet(QStringLiteral("QPushButton { color: rgb(255,69,58); border: 1px solid rgba(255,69,58,0.5);"
                                           " border-radius: 4px; padding: 1px 6px; background: rgba(255,69,58,0.12); }"
                                           "QPushButton:pressed { background: rgba(255,69,58,0.3); }"));
    connect(m_button, &QPushButton::clicked, this, [onClear = std::move(onClear)] {
        if (onClear)
            onClear();
    });
}

} // namespace rc::page3
