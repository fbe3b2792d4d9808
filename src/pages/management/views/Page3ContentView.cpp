#include "pages/management/views/Page3ContentView.h"

#include "appservices/AppPreferences.h"
#include "model/FileSizeFormat.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/Page3DragPayload.h"
#include "pages/management/views/Page3DropRouting.h"
#include "pages/management/views/Page3MediaListModel.h"
#include "pages/management/views/Page3ViewRules.h"
#include "pages/management/views/Page3Widgets.h"
#include "platform/FileManagerActions.h"
#include "ui/KindColors.h"
#include "ui/OpenPanels.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace rc {

Page3ContentView::Page3ContentView(Page3ViewModel &model, MonitoredFoldersManager *folders, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_dropActions(page3::dropActionsFor(model))
{
    setObjectName(QStringLiteral("page3"));
    // Toggles and tabs: accent text on a faint accent fill when on, dimmed when off.
    setStyleSheet(QStringLiteral(
        "QToolButton { color: rgba(255,255,255,217); border: none; border-radius: 4px; padding: 4px 8px; }"
        "QToolButton:checked { color: rgb(10,132,255); background: rgba(10,132,255,46); }"
        "QToolButton:disabled { color: rgba(152,152,157,102); }"
        "QToolButton#page3Start { background: rgb(10,132,255); color: white; }"
        "QListView { background: rgb(31,31,31); color: rgba(255,255,255,217); border: none; }"
        "QScrollArea, QWidget#page3Cards { background: rgb(31,31,31); border: none; }"
        "QListView#page3AssignedList { background: rgb(41,41,41); }"
        "QToolButton#page3Start:disabled { background: rgba(10,132,255,60); color: rgba(255,255,255,110); }"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    auto *columns = new QSplitter(Qt::Horizontal, this);
    columns->setHandleWidth(6);
    outer->addWidget(columns);

    AppPreferences &preferences = model.services().preferences;

    auto *left = new QSplitter(Qt::Vertical, columns);
    left->setHandleWidth(6);
    left->addWidget(new page3::LibraryListView(model, folders, left));
    left->addWidget(new page3::MediaPanel(model, [this]() -> Page3DropActions & { return *m_dropActions; }, left));
    const int leftShare = int(1000 * page3::clampedRatio(preferences.page3LeftPanelRatio(), 0.2, 0.8));
    left->setSizes({leftShare, 1000 - leftShare});
    connect(left, &QSplitter::splitterMoved, this, [left, &preferences](int, int) {
        const QList<int> sizes = left->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (total > 0)
            preferences.setPage3LeftPanelRatio(page3::clampedRatio(double(sizes.value(0)) / total, 0.2, 0.8));
    });

    auto *right = new QWidget(columns);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(6);
    rightLayout->addWidget(new page3::DestinationModeTabBar(model, right));
    rightLayout->addWidget(
        new page3::DestinationPanelHost(model, [this]() -> Page3DropActions & { return *m_dropActions; }, right), 1);

    columns->addWidget(left);
    columns->addWidget(right);
    const int share = int(1000 * page3::clampedRatio(preferences.page3HorizontalRatio(), 1.0 / 3, 2.0 / 3));
    columns->setSizes({share, 1000 - share});
    connect(columns, &QSplitter::splitterMoved, this, [columns, &preferences](int, int) {
        const QList<int> sizes = columns->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (total > 0)
            preferences.setPage3HorizontalRatio(
                page3::clampedRatio(double(sizes.value(0)) / total, 1.0 / 3, 2.0 / 3));
    });
}

Page3ContentView::~Page3ContentView() = default;

void Page3ContentView::setDropActions(std::unique_ptr<Page3DropActions> actions)
{
    m_dropActions = std::move(actions);
}

} // namespace rc
