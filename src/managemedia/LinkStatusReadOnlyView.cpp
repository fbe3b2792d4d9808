#include "managemedia/LinkStatusReadOnlyView.h"

#include "managemedia/LinkStatusRowDelegate.h"
#include "managemedia/ListRowDrawing.h"
#include "managemedia/WindowParts.h"

#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "model/UiText.h"
#include "linkstatus/LinkStatusModel.h"
#include "linkstatus/LinkStatusPaths.h"
#include "managemedia/CurrentDistributionPanel.h"
#include "managemedia/DestinationChooser.h"
#include "managemedia/ExternalizeTarget.h"
#include "managemedia/PaintedRow.h"
#include "managemedia/ProjectionBar.h"
#include "managemedia/RecoveryPolicy.h"
#include "managemedia/StatusLegend.h"
#include "mediafolders/FolderLookups.h"
#include "model/MediaFolderEventBus.h"
#include "platform/FileManagerActions.h"
#include "relink/AutoRelinkViewModel.h"
#include "relink/FixBrokenChoices.h"
#include "relink/LinkStatusLists.h"
#include "relink/RelinkVolumes.h"
#include "ui/ClickToFocusTextField.h"
#include "ui/DonutProgressView.h"
#include "ui/DraggableDivider.h"
#include "ui/RowMenu.h"
#include "ui/ScaleFollower.h"
#include "ui/ScaledLength.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QShowEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace rc::managemedia {

LinkStatusReadOnlyView::LinkStatusReadOnlyView(AutoRelinkViewModel &model, ListContext &context, FileIcons &icons,
                                               QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    paintPanel(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_filterBar = new QWidget(this);
    paintPanel(m_filterBar);
    auto *bar = new QHBoxLayout(m_filterBar);
    bar->setContentsMargins(16, 6, 16, 6);
    bar->setSpacing(6);
    bar->addWidget(symbolLabel(QStringLiteral("line.3.horizontal.decrease.circle.fill"), 10, colors::blue(), m_filterBar));
    m_filterSummary = label(QString(), 10.0 / 13, colors::secondary(), m_filterBar);
    bar->addWidget(m_filterSummary, 1);
    auto *clear = new QToolButton(m_filterBar);
    clear->setAutoRaise(true);
    clear->setIcon(QIcon(symbols::pixmap(QStringLiteral("xmark.circle.fill"), 12, colors::secondary(), 2)));
    clear->setToolTip(localized(QStringLiteral("link_status_filter_clear")));
    connect(clear, &QAbstractButton::clicked, this, [this] { m_model.setTab1StatusFilter({}); });
    m_clearFilter = clear;
    bar->addWidget(clear);
    layout->addWidget(m_filterBar);
    layout->addWidget(plainDivider(this));
    m_stack = new QStackedWidget(this);
    m_loading = loadingPane(QStringLiteral("link_status_loading"));
    m_noLinks = emptyPane(QStringLiteral("link.badge.plus"), QStringLiteral("link_status_no_symlinks"), {}, {});
    m_noResults = emptyPane(QStringLiteral("magnifyingglass"), QStringLiteral("link_status_search_empty_title"), {}, {},
                            &m_noResultsSubtitle);
    m_list = new QListView(m_stack);
    setUpCentreList(m_list);
    m_list->setUniformItemSizes(true);
    m_rows = new LinkStatusRowsModel(m_list);
    m_list->setModel(m_rows);
    auto *rowDelegate = new LinkStatusRowDelegate(context, icons, m_list);
    m_list->setItemDelegate(rowDelegate);
    new RowMenu(*m_list, [rowDelegate](const QModelIndex &index) { return rowDelegate->rowMenu(index); });
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_noLinks);
    m_stack->addWidget(m_noResults);
    m_stack->addWidget(m_list);
    layout->addWidget(m_stack, 1);
    refresh();
}

QString LinkStatusReadOnlyView::filterSummary() const
{
    return m_filterBar->isHidden() ? QString() : m_filterSummary->text();
}

void LinkStatusReadOnlyView::refresh()
{
    const AutoRelinkViewState &s = m_model.state();
    const bool filtered = !s.tab1StatusFilter.isEmpty();
    m_filterBar->setVisible(filtered);
    layout()->itemAt(1)->widget()->setVisible(filtered);
    if (filtered)
        m_filterSummary->setText(activeFilterSummary(s.tab1StatusFilter));
    const QList<LinkStatusEntry> displayed = m_search.visible(s.cachedTab1FilteredEntries, s.searchText);
    m_content = linkStatusContent({s.isLoadingLinkStatus, s.inputSymlinkCount == 0 && s.inputOriginalCount == 0,
                                   s.linkStatusEntries.isEmpty(), displayed.isEmpty()});
    switch (m_content) {
    case LinkStatusContent::loading: m_stack->setCurrentWidget(m_loading); break;
    case LinkStatusContent::noLinks: m_stack->setCurrentWidget(m_noLinks); break;
    case LinkStatusContent::noResults: {
        const bool search = hasSearchText(s.searchText);
        m_noResultsSubtitle->setVisible(search);
        m_noResultsSubtitle->setText(
            UiText::format(QStringLiteral("link_status_search_empty_subtitle %@"), {s.searchText}));
        m_stack->setCurrentWidget(m_noResults);
        break;
    }
    case LinkStatusContent::list: m_stack->setCurrentWidget(m_list); break;
    }
    m_rows->setEntries(m_content == LinkStatusContent::list ? displayed : QList<LinkStatusEntry>{});
}

} // namespace rc::managemedia
