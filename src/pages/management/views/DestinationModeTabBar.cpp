#include "pages/management/views/DestinationModeTabBar.h"

#include "appservices/AppPreferences.h"
#include "pages/management/Page3ExternalAssignment.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3TransferActivity.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/Page3ViewKit.h"
#include "pages/management/views/Page3ViewRules.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace rc::page3 {

DestinationModeTabBar::DestinationModeTabBar(Page3ViewModel &model, AppPreferences &preferences, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_preferences(preferences)
{
    setObjectName(QStringLiteral("page3TabBar"));
    fill(this, 0.16);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    const QList<DestinationPanelMode> modes{DestinationPanelMode::libraryEmbed, DestinationPanelMode::transfer,
                                            DestinationPanelMode::externalToExternal};
    const QStringList icons{QStringLiteral("tray.and.arrow.down"), QStringLiteral("square.and.arrow.up"),
                            QStringLiteral("arrow.left.arrow.right")};
    for (int i = 0; i < 3; ++i) {
        auto *tab = flatButton(tabTitle(modes[i]), this);
        tab->setIcon(QIcon(symbols::pixmap(icons[i], 14, shellcolors::secondaryText(), devicePixelRatioF())));
        tab->setCheckable(true);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        layout->addWidget(tab);
        m_tabs.append(tab);
        connect(tab, &QToolButton::clicked, this, [this, mode = modes[i], tab] {
            AppPreferences &preferences = m_preferences;
            preferences.setPage3DestinationMode(
                modeAfterTabClick(preferences.page3DestinationMode(), mode, tab->isEnabled()));
            refresh();
        });
    }
    connect(&model.transferActivity(), &Page3TransferActivity::activeTransferChanged, this,
            &DestinationModeTabBar::refresh);
    for (auto signal : {&Page3Library::selectedLibraryURLChanged, &Page3Library::flatFilesChanged})
        connect(&model.library(), signal, this, &DestinationModeTabBar::refresh);
    connect(&preferences, &AppPreferences::page3DestinationModeChanged, this,
            &DestinationModeTabBar::refresh);
    refresh();
}

void DestinationModeTabBar::refresh()
{
    const std::optional<QString> disabledReason = m_model.externalAssignment().destinationTabDisabledReason();
    const DestinationPanelMode mode = m_preferences.page3DestinationMode();
    for (int i = 0; i < m_tabs.size(); ++i) {
        m_tabs[i]->setEnabled(!disabledReason);
        m_tabs[i]->setToolTip(disabledReason.value_or(QString()));
        m_tabs[i]->setChecked(int(mode) == i + 1);
    }
}

} // namespace rc::page3
