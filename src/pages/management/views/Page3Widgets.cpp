#include "pages/management/views/Page3Widgets.h"

#include "appservices/AppPreferences.h"
#include "core/Clock.h"
#include "model/FileSizeFormat.h"
#include "model/TransferActivityState.h"
#include "monitored/MonitoredFoldersManager.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/Page3ConflictResolutionView.h"
#include "pages/management/views/Page3DragPayload.h"
#include "pages/management/views/Page3DropRouting.h"
#include "pages/management/views/Page3ViewRules.h"
#include "platform/FileManagerActions.h"
#include "ui/KindColors.h"
#include "ui/LibraryGlyph.h"
#include "ui/OpenPanels.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace rc::page3 {

WidthWatcher::WidthWatcher(QWidget *watched, std::function<void(int)> onWidth)
    : QObject(watched)
    , m_onWidth(std::move(onWidth))
{
    watched->installEventFilter(this);
}

bool WidthWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        m_onWidth(static_cast<QWidget *>(watched)->width());
    return QObject::eventFilter(watched, event);
}


namespace {

constexpr int kRowHeight = 24;

QString plainText(const QMimeData *mime)
{
    return mime && mime->hasText() ? mime->text() : QString();
}

QToolButton *flatButton(const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, shellcolors::secondaryText());
    label->setPalette(palette);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

void fill(QWidget *widget, double whiteLevel)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, shellcolors::grey(whiteLevel));
    palette.setColor(QPalette::Base, shellcolors::grey(whiteLevel));
    palette.setColor(QPalette::Text, kindcolors::primaryText());
    widget->setPalette(palette);
}

// ---- library list ----

struct LibraryEntry {
    QString path;
    bool enabled = true;
};

class LibraryRowsModel final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;
    QList<LibraryEntry> entries;
    std::optional<QString> selected;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(entries.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const LibraryEntry &entry = entries.at(index.row());
        if (role == Qt::DisplayRole)
            return QFileInfo(entry.path).completeBaseName();
        if (role == Qt::UserRole)
            return entry.path;
        if (role == Qt::UserRole + 1)
            return entry.enabled;
        return {};
    }
    void setEntries(QList<LibraryEntry> next)
    {
        beginResetModel();
        entries = std::move(next);
        endResetModel();
    }
};

class LibraryRowDelegate final : public QStyledItemDelegate
{
public:
    LibraryRowDelegate(Page3ViewModel &model, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
    {
    }
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {100, 28}; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString path = index.data(Qt::UserRole).toString();
        const bool enabled = index.data(Qt::UserRole + 1).toBool();
        painter->save();
        painter->setOpacity(enabled ? 1.0 : 0.7);
        if (m_model.selectedLibraryURL() == path) {
            QColor tint = shellcolors::accent();
            tint.setAlphaF(0.3);
            painter->setPen(Qt::NoPen);
            painter->setBrush(tint);
            painter->drawRoundedRect(option.rect.adjusted(2, 1, -2, -1), 2, 2);
        }
        const QRect icon(option.rect.left() + 8, option.rect.center().y() - 8, 16, 16);
        paintLibraryGlyph(*painter, icon, QColor(190, 120, 255));
        painter->setPen(kindcolors::primaryText());
        painter->drawText(option.rect.adjusted(32, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
        if (m_model.reanalyzingLibraryURLs().contains(path)) {
            painter->setPen(shellcolors::secondaryText());
            painter->drawText(option.rect.adjusted(0, 0, -8, 0), Qt::AlignVCenter | Qt::AlignRight,
                              QStringLiteral("…"));
        }
        painter->restore();
    }

private:
    Page3ViewModel &m_model;
};

} // namespace

LibraryListView::LibraryListView(Page3ViewModel &model, MonitoredFoldersManager *folders, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_folders(folders)
    , m_rows(new LibraryRowsModel(this))
{
    setObjectName(QStringLiteral("page3LibraryList"));
    setModel(m_rows);
    setItemDelegate(new LibraryRowDelegate(model, this));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    fill(viewport(), 0.12);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (!index.data(Qt::UserRole + 1).toBool())
            return; // an offline folder's library changes nothing
        m_model.setActiveKeyboardSection(Page3FocusSection::library);
        m_model.setSelectedLibraryURL(index.data(Qt::UserRole).toString());
        m_model.libraryNavigator().syncCurrentIndex(index.data(Qt::UserRole).toString());
    });
    connect(&model, &Page3ViewModel::selectedLibraryURLChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&model, &Page3ViewModel::reanalyzingLibraryURLsChanged, viewport(), qOverload<>(&QWidget::update));
    if (folders) {
        connect(folders, &MonitoredFoldersManager::foldersChanged, this, &LibraryListView::refresh);
        connect(folders, &MonitoredFoldersManager::folderLibrariesChanged, this, &LibraryListView::refresh);
    }
    refresh();
}

void LibraryListView::refresh()
{
    QList<LibraryEntry> entries;
    QList<QString> navigable;
    if (m_folders) {
        for (const MonitoredFolder &folder : m_folders->sortedFolders()) {
            const bool usable = folder.isAccessible && !folder.isOffline;
            const auto listed = m_folders->folderLibraries().constFind(folder.id);
            if (listed == m_folders->folderLibraries().cend()) {
                // Only folders that can be reached and have no list yet are scanned.
                if (usable && !m_folders->autoRescanSuspended())
                    m_folders->scanLibraries(folder.id, false);
                continue;
            }
            for (const QString &path : *listed) {
                entries.append({path, usable});
                if (usable)
                    navigable.append(path);
            }
        }
    } else if (m_model.selectedLibraryURL()) {
        entries.append({*m_model.selectedLibraryURL(), true});
        navigable.append(*m_model.selectedLibraryURL());
    }
    if (!entries.isEmpty())
        m_model.libraryNavigator().setItems(navigable);
    static_cast<LibraryRowsModel *>(m_rows)->setEntries(std::move(entries));
}

// ---- media list ----

namespace {

class MediaRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {100, kRowHeight + 2}; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const MediaRow row = index.data(MediaListModel::RowRole).value<MediaRow>();
        const QRect rect = option.rect.adjusted(4, 1, -4, -1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (const auto *header = std::get_if<HeaderRow>(&row.value)) {
            QRect box = rect;
            if (!header->isVolume)
                box.setLeft(box.left() + (header->indented ? 16 : 4));
            if (header->isVolume) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(shellcolors::grey(0.16));
                painter->drawRoundedRect(box, 2, 2);
            }
            const QString chevron = header->collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down");
            symbols::paint(*painter, QRectF(box.left() + 8, box.center().y() - 5, 10, 10), chevron,
                           shellcolors::secondaryText());
            const QString icon = header->isVolume
                                     ? (header->isNetwork ? QStringLiteral("network")
                                        : header->isInternal ? QStringLiteral("internaldrive")
                                                             : QStringLiteral("externaldrive"))
                                     : QStringLiteral("folder.fill");
            symbols::paint(*painter, QRectF(box.left() + 22, box.center().y() - 7, 14, 14), icon,
                           header->isVolume ? kindcolors::orange() : QColor(10, 132, 255, 178));
            QFont font = painter->font();
            font.setWeight(QFont::Medium);
            painter->setFont(font);
            painter->setPen(kindcolors::primaryText());
            painter->drawText(box.adjusted(42, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, header->name);
            painter->setPen(shellcolors::secondaryText());
            painter->drawText(box.adjusted(0, 0, -8, 0), Qt::AlignVCenter | Qt::AlignRight,
                              QStringLiteral("%1 · %2 · %3")
                                  .arg(header->videoCount)
                                  .arg(header->audioCount)
                                  .arg(header->imageCount));
        } else {
            const FileRow &file = std::get<FileRow>(row.value);
            painter->setOpacity(file.isAssigned ? 0.4 : 1.0);
            if (file.isSelected) {
                QColor tint = shellcolors::accent();
                tint.setAlphaF(0.3);
                painter->setPen(Qt::NoPen);
                painter->setBrush(tint);
                painter->drawRoundedRect(rect, 2, 2);
            }
            const int left = rect.left() + int(file.indent) + 8;
            symbols::paint(*painter, QRectF(left, rect.center().y() - 7, 14, 14), kindcolors::symbol(file.kind),
                           kindcolors::of(file.kind));
            QString second;
            if (file.symlinkDisplayPath)
                second = QStringLiteral(" → ") + *file.symlinkDisplayPath + QStringLiteral("/");
            else if (file.originalLibraryName)
                second = QStringLiteral(" → ") + *file.originalLibraryName;
            else if (file.isUnreachable)
                second = QStringLiteral(" → ?");
            const QRect text(left + 22, rect.top(), rect.right() - left - 22 - 90, rect.height());
            painter->setPen(kindcolors::primaryText());
            const QFontMetrics metrics(painter->font());
            const QString name = metrics.elidedText(file.fileName, Qt::ElideRight, text.width() / 2 + 40);
            painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, name);
            painter->setPen(shellcolors::secondaryText());
            const int nameWidth = metrics.horizontalAdvance(name);
            painter->drawText(text.adjusted(nameWidth, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                              metrics.elidedText(second, Qt::ElideMiddle, std::max(text.width() - nameWidth, 0)));
            painter->drawText(rect.adjusted(0, 0, -30, 0), Qt::AlignVCenter | Qt::AlignRight, file.fallbackSize);
            if (file.isUnreachable) {
                const QString badge = file.unreachableKind == UnreachableBadgeKind::driveDisconnected
                                          ? QStringLiteral("externaldrive.badge.xmark")
                                          : QStringLiteral("exclamationmark.triangle.fill");
                symbols::paint(*painter, QRectF(rect.right() - 22, rect.center().y() - 7, 14, 14), badge,
                               file.unreachableKind == UnreachableBadgeKind::driveDisconnected ? kindcolors::orange()
                                                                                                : kindcolors::red());
            } else {
                symbols::paint(*painter, QRectF(rect.right() - 22, rect.center().y() - 7, 14, 14),
                               QStringLiteral("folder"), shellcolors::secondaryText());
            }
        }
        painter->restore();
    }
};

} // namespace

MediaListView::MediaListView(Page3ViewModel &model, DropActionsSource actions, QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_actions(std::move(actions))
    , m_rows(new MediaListModel(this))
{
    setObjectName(QStringLiteral("page3MediaList"));
    // A file row is built from the page model's state when it is first read.
    m_rows->setFileBuilder([this](const QUuid &fileId, double indent) {
        const auto file = m_model.fileByID().constFind(fileId);
        if (file == m_model.fileByID().cend()) {
            FileRow bare;
            bare.fileId = fileId;
            bare.indent = indent;
            return bare;
        }
        return buildFileRow(*file, indent, fileRowSourcesOf(m_model, m_shown.assigned));
    });
    setModel(m_rows);
    setItemDelegate(new MediaRowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setFrameShape(QFrame::NoFrame);
    fill(viewport(), 0.12);
    for (auto signal : {&Page3ViewModel::displaySnapshotChanged, &Page3ViewModel::displayRowsToggled})
        connect(&model, signal, this, &MediaListView::republish);
    for (auto signal : {&Page3ViewModel::selectedFilesChanged, &Page3ViewModel::transferAssignedIdsChanged,
                        &Page3ViewModel::embedAssignedIdsChanged, &Page3ViewModel::externalAssignedIdsChanged,
                        &Page3ViewModel::unreachableSymlinkIdsChanged,
                        &Page3ViewModel::unmountedVolumeSymlinkIdsChanged, &Page3ViewModel::missingFileIdsChanged})
        connect(&model, signal, this, &MediaListView::refreshChangedFiles);
    connect(&model.services().preferences, &AppPreferences::page3DestinationModeChanged, this,
            &MediaListView::republish);
    republish();
}

MediaListView::FileSets MediaListView::currentSets() const
{
    return {m_model.selectedFiles(), m_model.assignedIdsForCurrentMode(), m_model.unreachableSymlinkIds(),
            m_model.unmountedVolumeSymlinkIds(), m_model.missingFileIds()};
}

void MediaListView::republish()
{
    m_shown = currentSets();
    m_rows->setRows(buildShallowMediaRows(m_model.displaySnapshot()));
}

void MediaListView::refreshChangedFiles()
{
    FileSets now = currentSets();
    QSet<QUuid> touched;
    const auto differences = [&touched](const QSet<QUuid> &before, const QSet<QUuid> &after) {
        if (before == after)
            return;
        for (const QUuid &id : before)
            if (!after.contains(id))
                touched.insert(id);
        for (const QUuid &id : after)
            if (!before.contains(id))
                touched.insert(id);
    };
    differences(m_shown.selected, now.selected);
    differences(m_shown.assigned, now.assigned);
    differences(m_shown.unreachable, now.unreachable);
    differences(m_shown.unmounted, now.unmounted);
    differences(m_shown.missing, now.missing);
    m_shown = std::move(now);
    if (touched.isEmpty())
        return;
    const QSet<QUuid> assigned = m_shown.assigned;
    const FileRowSources sources = fileRowSourcesOf(m_model, assigned);
    const QHash<QUuid, FCPMediaFile> &byId = m_model.fileByID();
    m_rows->refreshFiles(touched, [&](const FileRow &row) {
        const auto file = byId.constFind(row.fileId);
        return file == byId.cend() ? row : buildFileRow(*file, row.indent, sources);
    });
}

void MediaListView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    m_pressed = index;
    m_pressAt = event->position().toPoint();
    if (index.isValid() && event->button() == Qt::LeftButton) {
        const MediaRow &row = m_rows->rowAt(index.row());
        if (const auto *header = std::get_if<HeaderRow>(&row.value)) {
            if (header->isVolume)
                m_model.toggleVolumeCollapsed(header->name);
            else
                m_model.toggleEventCollapsed(header->name);
            return;
        }
        const QUuid id = std::get<FileRow>(row.value).fileId;
        const auto file = m_model.fileByID().constFind(id);
        if (file != m_model.fileByID().cend()) {
            const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
            // A press inside the selection keeps it, so that it can be dragged.
            if (!(m_model.selectedFiles().contains(id) && modifiers == Qt::NoModifier))
                m_model.handleMediaFileClick(*file, modifiers);
        }
    }
    QListView::mousePressEvent(event);
}

void MediaListView::mouseMoveEvent(QMouseEvent *event)
{
    // The list selects nothing itself (the page model does), so the drag
    // starts here rather than from Qt's selection.
    if ((event->buttons() & Qt::LeftButton) && m_pressed.isValid()
        && (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        startDrag(Qt::CopyAction);
        m_pressed = QPersistentModelIndex();
        return;
    }
    QListView::mouseMoveEvent(event);
}

void MediaListView::startDrag(Qt::DropActions)
{
    const QModelIndex under = m_pressed;
    if (!under.isValid())
        return;
    const QUuid id = under.data(MediaListModel::FileIdRole).toUuid();
    if (id.isNull())
        return;
    const QString payload = m_model.dragPayload(id);
    auto *mime = new QMimeData;
    if (!payload.isEmpty())
        mime->setText(encodeDragPayload(decodeDragPayload(payload)));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    QPixmap icon(28, 28);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(94, 92, 230));
        painter.drawRoundedRect(QRectF(0, 0, 28, 28), 3, 3);
        symbols::paint(painter, QRectF(7, 7, 14, 14), QStringLiteral("doc.fill"), Qt::white);
    }
    drag->setPixmap(icon);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void MediaListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasText())
        return event->ignore();
    m_dropHighlight = true;
    viewport()->update();
    event->acceptProposedAction();
}

void MediaListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void MediaListView::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dropHighlight = false;
    viewport()->update();
}

void MediaListView::dropEvent(QDropEvent *event)
{
    m_dropHighlight = false;
    viewport()->update();
    event->acceptProposedAction();
    dropOnMediaList(m_actions(), decodeDragPayload(plainText(event->mimeData())));
}

void MediaListView::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    if (!m_dropHighlight)
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(shellcolors::accent(), 2));
    painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1), 6, 6);
}

MediaPanel::MediaPanel(Page3ViewModel &model, DropActionsSource actions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_stack(new QStackedWidget(this))
{
    fill(this, 0.12);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    m_stack->addWidget(secondaryLabel(textOr(QStringLiteral("select_a_library"), QStringLiteral("Select a library")),
                                      m_stack));
    m_busyText = secondaryLabel({}, m_stack);
    m_stack->addWidget(m_busyText);
    m_stack->addWidget(secondaryLabel(
        textOr(QStringLiteral("no_cached_libraries"), QStringLiteral("This library has not been analysed yet")),
        m_stack));

    auto *media = new QWidget(m_stack);
    auto *mediaLayout = new QVBoxLayout(media);
    mediaLayout->setContentsMargins(0, 0, 0, 0);
    mediaLayout->setSpacing(0);
    auto *bar = new QWidget(media);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 6, 8, 6);
    barLayout->setSpacing(6);
    const QStringList labels{textOr(QStringLiteral("group_by_volume"), QStringLiteral("Volume")),
                             textOr(QStringLiteral("group_by_event"), QStringLiteral("Event"))};
    for (int i = 0; i < 5; ++i) {
        auto *button = flatButton(i < 2 ? labels[i] : QString(), bar);
        button->setCheckable(true);
        button->setObjectName(QStringLiteral("page3Filter%1").arg(i));
        barLayout->addWidget(button);
        m_filterButtons.append(button);
        connect(button, &QToolButton::clicked, this, [this, i] {
            const Page3DisplaySnapshot &snapshot = m_model.displaySnapshot();
            if (i == 0) {
                const bool value = !snapshot.showVolumeGrouping;
                m_model.rebuildDisplaySnapshot([value](Page3DisplaySnapshot &s) { s.showVolumeGrouping = value; });
            } else if (i == 1) {
                const bool value = !snapshot.showEventGrouping;
                m_model.rebuildDisplaySnapshot([value](Page3DisplaySnapshot &s) { s.showEventGrouping = value; });
            } else {
                const auto type = Page3MediaTypeFilter(i - 1);
                m_model.setMediaTypeFilter(filterAfterTypeClick(snapshot.mediaTypeFilter, type));
            }
        });
        if (i == 1) {
            auto *line = new QFrame(bar);
            line->setFrameShape(QFrame::VLine);
            barLayout->addWidget(line);
        }
    }
    barLayout->addStretch(1);
    mediaLayout->addWidget(bar);
    auto *listStack = new QStackedWidget(media);
    m_list = new MediaListView(model, std::move(actions), listStack);
    m_emptyText = secondaryLabel({}, listStack);
    listStack->addWidget(m_list);
    listStack->addWidget(m_emptyText);
    mediaLayout->addWidget(listStack, 1);
    m_stack->addWidget(media);

    for (auto signal : {&Page3ViewModel::selectedLibraryURLChanged, &Page3ViewModel::isLoadingChanged,
                        &Page3ViewModel::reanalyzingLibraryURLsChanged, &Page3ViewModel::storedDataChanged,
                        &Page3ViewModel::displaySnapshotChanged})
        connect(&model, signal, this, &MediaPanel::refresh);
    connect(&model, &Page3ViewModel::displaySnapshotChanged, listStack, [this, listStack] {
        listStack->setCurrentIndex(m_model.displaySnapshot().flatFiles.isEmpty() ? 1 : 0);
    });
    listStack->setCurrentIndex(model.displaySnapshot().flatFiles.isEmpty() ? 1 : 0);
    refresh();
}

void MediaPanel::refresh()
{
    const std::optional<QString> &selected = m_model.selectedLibraryURL();
    const bool reanalyzing = selected && m_model.reanalyzingLibraryURLs().contains(*selected);
    const MediaPanelContent content =
        mediaPanelContent(selected.has_value(), m_model.isLoading(), reanalyzing, m_model.storedData().has_value());
    m_busyText->setText(busyText(!m_model.reanalyzingLibraryURLs().isEmpty()));
    m_stack->setCurrentIndex(int(content));
    const Page3DisplaySnapshot &snapshot = m_model.displaySnapshot();
    m_emptyText->setText(emptyMediaListText(snapshot.symlinkFilter));
    m_filterButtons[0]->setChecked(snapshot.showVolumeGrouping);
    m_filterButtons[1]->setChecked(snapshot.showEventGrouping);
    const std::optional<FCPMediaInfo> info = m_model.mediaInfo();
    const QList<qint64> counts{info ? info->videoCount : 0, info ? info->audioCount : 0,
                               info ? info->imageCount : 0};
    const QStringList symbolsOf{QStringLiteral("video.fill"), QStringLiteral("waveform"), QStringLiteral("photo.fill")};
    for (int i = 0; i < 3; ++i) {
        QToolButton *button = m_filterButtons[2 + i];
        button->setText(QString::number(counts[i]));
        button->setIcon(QIcon(symbols::pixmap(symbolsOf[i], 14, kindcolors::of(MediaKind(i)), devicePixelRatioF())));
        button->setChecked(int(snapshot.mediaTypeFilter) == i + 1);
    }
}

// ---- tab bar ----

DestinationModeTabBar::DestinationModeTabBar(Page3ViewModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("page3TabBar"));
    fill(this, 0.16);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    const QList<Page3DestinationMode> modes{Page3DestinationMode::libraryEmbed, Page3DestinationMode::transfer,
                                            Page3DestinationMode::externalToExternal};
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
            AppPreferences &preferences = m_model.services().preferences;
            preferences.setPage3DestinationMode(
                modeAfterTabClick(preferences.page3DestinationMode(), mode, tab->isEnabled()));
            refresh();
        });
    }
    for (auto signal : {&Page3ViewModel::activeTransferChanged, &Page3ViewModel::selectedLibraryURLChanged,
                        &Page3ViewModel::flatFilesChanged})
        connect(&model, signal, this, &DestinationModeTabBar::refresh);
    connect(&model.services().preferences, &AppPreferences::page3DestinationModeChanged, this,
            &DestinationModeTabBar::refresh);
    refresh();
}

void DestinationModeTabBar::refresh()
{
    const TabState state = libraryTabState(m_model.activeTransfer().kind != ActiveTransfer::Kind::none,
                                           m_model.selectedLibraryURL().has_value(), !m_model.flatFiles().isEmpty());
    const Page3DestinationMode mode = m_model.services().preferences.page3DestinationMode();
    for (int i = 0; i < m_tabs.size(); ++i) {
        m_tabs[i]->setEnabled(state.enabled);
        m_tabs[i]->setToolTip(state.reason.value_or(QString()));
        m_tabs[i]->setChecked(int(mode) == i + 1);
    }
}

// ---- mode glyph ----

ModeGlyph::ModeGlyph(int mode, double glyphSize, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_glyphSize(glyphSize)
{
    setFixedSize(88, 76);
}

void ModeGlyph::paintEvent(QPaintEvent *)
{
    const auto mode = Page3DestinationMode(m_mode);
    if (mode == Page3DestinationMode::none)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = shellcolors::secondaryText();
    const double g = m_glyphSize;
    const double w = width();
    const double h = height();
    const QPointF library(0.383 * w, 0.5 * h);
    paintLibraryGlyph(painter, QRectF(library - QPointF(0.625 * g, 0.625 * g), QSizeF(1.25 * g, 1.25 * g)), tint);
    for (double y : {0.194, 0.806})
        symbols::paint(painter, QRectF(QPointF(0.843 * w - g / 2, y * h - g / 2), QSizeF(g, g)),
                       QStringLiteral("folder.fill"), tint);
    const GlyphGeometry geometry = modeGlyphGeometry(mode, size(), g);
    painter.setPen(QPen(tint, geometry.lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const GlyphArrow &arrow : geometry.arrows)
        painter.drawLines(QList<QLineF>{arrow.shaft, arrow.headLeft, arrow.headRight});
}

// ---- progress header ----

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
    m_cancel->setToolTip(textOr(QStringLiteral("transfer_cancel_help"), QStringLiteral("Cancel the transfer")));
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

void TransferProgressHeaderView::refresh()
{
    const std::optional<ActiveTransferState> &state = m_activity.activeTransferState();
    setVisible(state.has_value());
    if (!state)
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

// ---- assigned files ----

AssignedFilesModel::AssignedFilesModel(Page3ViewModel &model, QUuid destinationId, QObject *parent)
    : QAbstractListModel(parent)
    , m_model(model)
    , m_destinationId(destinationId)
{
    reload();
}

int AssignedFilesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

namespace {

QString statusText(const TransferFileStatus &status)
{
    switch (status.kind) {
    case TransferFileStatus::Kind::pending:
        return {};
    case TransferFileStatus::Kind::transferring:
        return QStringLiteral("…");
    case TransferFileStatus::Kind::completed:
        return QStringLiteral("✓");
    case TransferFileStatus::Kind::skipped:
        return QStringLiteral("–");
    case TransferFileStatus::Kind::failed:
        return QStringLiteral("✕ ") + status.error;
    }
    return {};
}

} // namespace

QVariant AssignedFilesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QUuid id = m_ids.at(index.row());
    if (role == Qt::DisplayRole) {
        const QString status = m_statusShown.value(id);
        return status.isEmpty() ? m_names.at(index.row()) : m_names.at(index.row()) + QStringLiteral("   ") + status;
    }
    if (role == Qt::UserRole)
        return id;
    return {};
}

Qt::ItemFlags AssignedFilesModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsDragEnabled : Qt::ItemIsDropEnabled;
}

void AssignedFilesModel::reload()
{
    beginResetModel();
    m_ids.clear();
    m_names.clear();
    m_rowOf.clear();
    m_statusShown.clear();
    for (const TransferDestination &destination : m_model.destinations()) {
        if (destination.id != m_destinationId)
            continue;
        for (const TransferFileItem &item : destination.assignedFiles) {
            m_rowOf.insert(item.id, int(m_ids.size()));
            m_ids.append(item.id);
            m_names.append(item.sourceFile.name);
            m_statusShown.insert(item.id, statusText(item.status));
        }
    }
    endResetModel();
    applyStatusUpdates();
}

void AssignedFilesModel::applyStatusUpdates()
{
    // A live status repaints its own row and nothing else.
    const QHash<QUuid, TransferFileStatus> &updates = m_model.activityState().fileStatusUpdates();
    for (auto it = updates.cbegin(); it != updates.cend(); ++it) {
        const auto row = m_rowOf.constFind(it.key());
        if (row == m_rowOf.cend())
            continue;
        QString text = statusText(it.value());
        if (m_statusShown.value(it.key()) == text)
            continue;
        m_statusShown.insert(it.key(), std::move(text));
        emit dataChanged(index(*row), index(*row));
    }
}

// ---- destination card ----

DestinationFolderSection::DestinationFolderSection(Page3ViewModel &model, QUuid destinationId,
                                                   DropActionsSource actions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_destinationId(destinationId)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("page3Card"));
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    // The drop highlight's stroke shows in the margin around the children.
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    auto *header = new QWidget(this);
    fill(header, 0.22);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 10, 12, 10);
    m_path = new QLabel(header);
    m_count = new QLabel(header);
    m_remove = flatButton({}, header);
    m_remove->setIcon(QIcon(symbols::pixmap(QStringLiteral("trash"), 14, shellcolors::secondaryText(), 2)));
    m_start = flatButton(textOr(QStringLiteral("transfer_start_label"), QStringLiteral("Transfer")), header);
    m_start->setIcon(QIcon(symbols::pixmap(QStringLiteral("arrow.right"), 14, Qt::white, 2)));
    m_start->setObjectName(QStringLiteral("page3Start"));
    m_clear = flatButton({}, header);
    m_clear->setObjectName(QStringLiteral("page3ClearList"));
    m_clear->setIcon(QIcon(symbols::pixmap(QStringLiteral("xmark.circle"), 14, shellcolors::secondaryText(), 2)));
    m_clear->setToolTip(textOr(QStringLiteral("transfer_clear_list_help"), QStringLiteral("Clear the list")));
    auto *reveal = flatButton({}, header);
    reveal->setIcon(QIcon(symbols::pixmap(QStringLiteral("folder"), 14, shellcolors::secondaryText(), 2)));
    headerLayout->addWidget(m_path, 1);
    headerLayout->addWidget(m_count);
    headerLayout->addWidget(m_clear);
    headerLayout->addWidget(reveal);
    headerLayout->addWidget(m_remove);
    headerLayout->addWidget(m_start);
    layout->addWidget(header);
    m_files = new AssignedFilesModel(model, destinationId, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("page3AssignedList"));
    m_list->setModel(m_files);
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setAcceptDrops(false);
    m_list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_list->setMaximumHeight(8 * 22);
    fill(m_list->viewport(), 0.16);
    layout->addWidget(m_list);
    connect(m_start, &QToolButton::clicked, this, [this] { m_model.startTransfer(m_destinationId); });
    connect(m_remove, &QToolButton::clicked, this, [this] { m_model.removeTransferDestination(m_destinationId); });
    connect(m_clear, &QToolButton::clicked, this, [this] { m_model.clearAssignedFiles(m_destinationId); });
    connect(reveal, &QToolButton::clicked, this, [this] {
        for (const TransferDestination &destination : m_model.destinations())
            if (destination.id == m_destinationId)
                platform::FileManagerActions::shared().open(destination.url);
    });
    connect(&model.activityState(), &TransferActivityState::fileStatusUpdatesChanged, m_files,
            &AssignedFilesModel::applyStatusUpdates);
    connect(&model, &Page3ViewModel::activeTransferChanged, this, &DestinationFolderSection::refresh);
    refresh();
}

void DestinationFolderSection::refresh()
{
    for (const TransferDestination &destination : m_model.destinations()) {
        if (destination.id != m_destinationId)
            continue;
        const bool usable = destination.isAccessible && !destination.isDeleted;
        const bool here = m_model.activeTransferDestinationId() == m_destinationId;
        m_path->setText(destination.displayPath());
        m_path->setEnabled(usable);
        m_count->setText(destination.assignedFiles.isEmpty() ? QString()
                                                             : QString::number(destination.assignedFiles.size()));
        m_start->setEnabled(usable && !destination.assignedFiles.isEmpty()
                            && m_model.activeTransfer().kind == ActiveTransfer::Kind::none);
        m_remove->setEnabled(!here);
        // A running card keeps its list; a completed one has nothing to clear.
        m_clear->setVisible(!here && !destination.assignedFiles.isEmpty()
                            && destination.transferState.kind != FolderTransferState::Kind::completed);
        if (m_files->rowCount() != destination.assignedFiles.size())
            m_files->reload();
        else
            m_files->applyStatusUpdates();
        m_list->setVisible(destination.isExpanded);
    }
}

void DestinationFolderSection::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasText())
        return event->ignore();
    m_dropHighlight = true;
    update();
    event->acceptProposedAction();
}

void DestinationFolderSection::dragLeaveEvent(QDragLeaveEvent *)
{
    m_dropHighlight = false;
    update();
}

void DestinationFolderSection::dropEvent(QDropEvent *event)
{
    m_dropHighlight = false;
    update();
    CardDropTarget card{m_destinationId, false, false};
    for (const TransferDestination &destination : m_model.destinations())
        if (destination.id == m_destinationId)
            card = {m_destinationId, destination.isAccessible, destination.isDeleted};
    if (dropOnCard(m_actions(), card, decodeDragPayload(plainText(event->mimeData()))))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DestinationFolderSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = shellcolors::grey(0.16);
    if (m_dropHighlight) {
        background = shellcolors::accent();
        background.setAlphaF(0.15);
    }
    painter.setPen(m_dropHighlight ? QPen(shellcolors::accent(), 2) : Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
}

// ---- transfer mode panel ----

TransferModePanel::TransferModePanel(Page3ViewModel &model, DropActionsSource actions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("page3TransferPanel"));
    setAcceptDrops(true);
    fill(this, 0.12);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new QLabel(textOr(QStringLiteral("transfer_options"), QStringLiteral("Options")), this));
    const QList<std::pair<TransferMode, QString>> options{
        {TransferMode::backup, textOr(QStringLiteral("transfer_mode_backup"), QStringLiteral("Backup copy"))},
        {TransferMode::move, textOr(QStringLiteral("transfer_mode_move"),
                                    QStringLiteral("Move (originals become links to the copies)"))}};
    for (const auto &[mode, title] : options) {
        auto *option = flatButton(title, this);
        option->setCheckable(true);
        connect(option, &QToolButton::clicked, this, [this, mode] {
            m_model.setTransferMode(mode);
            refreshOptions();
        });
        layout->addWidget(option);
        m_options.append(option);
    }
    auto *header = new QWidget(this);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(8, 4, 8, 4);
    headerLayout->addWidget(
        new QLabel(textOr(QStringLiteral("transfer_destination_folders"), QStringLiteral("Destination folders")),
                   header),
        1);
    headerLayout->addWidget(new TransferProgressHeaderView(model.activityState(), model.services().clock,
                                                           [this] { m_model.cancelTransfer(); }, header));
    m_add = flatButton({}, header);
    m_add->setObjectName(QStringLiteral("page3AddDestination"));
    m_add->setIcon(QIcon(symbols::pixmap(QStringLiteral("folder.badge.plus"), 16, shellcolors::secondaryText(), 2)));
    m_add->setToolTip(textOr(QStringLiteral("transfer_add_destination_help"), QStringLiteral("Add a folder")));
    headerLayout->addWidget(m_add);
    layout->addWidget(header);
    connect(m_add, &QToolButton::clicked, this, [this]() -> void {
        QPointer<TransferModePanel> self(this);
        [](QPointer<TransferModePanel> panel) -> QCoro::Task<> {
            const std::optional<QStringList> folders = co_await pickFolders(
                textOr(QStringLiteral("transfer_pick_folder_message"), QStringLiteral("Choose destination folders")),
                true);
            if (!panel || !folders)
                co_return;
            for (const QString &folder : *folders)
                panel->m_model.addTransferDestination(folder);
        }(self);
    });

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(secondaryLabel(
        textOr(QStringLiteral("export_empty_add_folder"), QStringLiteral("Add a destination folder")) + "\n"
            + textOr(QStringLiteral("transfer_empty_drag_hint"),
                     QStringLiteral("Drop folders here, then drag media rows onto them")),
        m_stack));
    auto *scroll = new QScrollArea(m_stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *cards = new QWidget(scroll);
    cards->setObjectName(QStringLiteral("page3Cards"));
    m_cards = new QVBoxLayout(cards);
    m_cards->setContentsMargins(12, 12, 12, 12);
    m_cards->setSpacing(8);
    m_cards->addStretch(1);
    scroll->setWidget(cards);
    m_stack->addWidget(scroll);
    layout->addWidget(m_stack, 1);

    connect(&model, &Page3ViewModel::destinationsChanged, this, &TransferModePanel::rebuildCards);
    connect(&model, &Page3ViewModel::activeTransferChanged, this, &TransferModePanel::refreshOptions);
    connect(&model, &Page3ViewModel::transferModeChanged, this, &TransferModePanel::refreshOptions);
    rebuildCards();
    refreshOptions();
}

void TransferModePanel::refreshOptions()
{
    const bool busy = m_model.activeTransfer().kind != ActiveTransfer::Kind::none;
    const QList<TransferMode> modes{TransferMode::backup, TransferMode::move};
    for (int i = 0; i < m_options.size(); ++i) {
        m_options[i]->setChecked(m_model.transferMode() == modes[i]);
        m_options[i]->setEnabled(!busy);
    }
    m_add->setEnabled(!busy);
}

void TransferModePanel::rebuildCards()
{
    QList<QUuid> ids;
    for (const TransferDestination &destination : m_model.destinations())
        ids.append(destination.id);
    QList<QUuid> shown;
    for (DestinationFolderSection *section : std::as_const(m_sections))
        shown.append(section->destinationId());
    if (ids == shown) {
        for (DestinationFolderSection *section : std::as_const(m_sections))
            section->refresh();
    } else {
        qDeleteAll(m_sections);
        m_sections.clear();
        for (const QUuid &id : ids) {
            auto *section = new DestinationFolderSection(m_model, id, m_actions, m_cards->parentWidget());
            m_cards->insertWidget(m_cards->count() - 1, section);
            m_sections.append(section);
        }
    }
    m_stack->setCurrentIndex(ids.isEmpty() ? 0 : 1);
}

void TransferModePanel::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TransferModePanel::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    // The existence and folder test touches the disk: off the GUI thread,
    // the folders handed back in the drop's order.
    auto *watcher = new QFutureWatcher<QStringList>(this);
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher] {
        for (const QString &folder : watcher->result())
            m_model.addTransferDestination(folder);
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([paths] {
        QStringList folders;
        for (const QString &path : paths)
            if (QFileInfo(path).isDir())
                folders.append(path);
        return folders;
    }));
}

// ---- result sheet ----

namespace {

// The result's heading; the English text where the catalog has none yet.
QString resultTitle(const UiText &title)
{
    static const QHash<QString, QString> english{
        {QStringLiteral("transfer_result_completed"), QStringLiteral("Transfer complete")},
        {QStringLiteral("transfer_result_cancelled"), QStringLiteral("Transfer cancelled")}};
    const QString text = title.text();
    return !title.isVerbatim() && text == title.key ? english.value(title.key, text) : text;
}

} // namespace

TransferResultSheet::TransferResultSheet(const TransferResultData &data, std::function<bool()> isReanalyzing,
                                         QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("page3ResultSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(resultTitle(data.title));
    setMinimumWidth(600);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(resultTitle(data.title), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);
    layout->addWidget(new QLabel(data.sourceName.text() + QStringLiteral("  →  ") + data.destinationName, this));
    auto *summary = new QLabel(resultSummaryLine(data), this);
    summary->setObjectName(QStringLiteral("page3ResultSummary"));
    layout->addWidget(summary);
    if (isReanalyzing && isReanalyzing())
        layout->addWidget(new QLabel(busyText(true), this));
    auto addList = [&](const QList<TransferResultData::FileRow> &rows, const QString &key, const QString &fallback) {
        if (rows.isEmpty())
            return;
        layout->addWidget(new QLabel(formatted(key, fallback, {QString::number(rows.size())}), this));
        QStringList lines;
        for (const TransferResultData::FileRow &row : rows)
            lines.append(row.error ? row.name + QStringLiteral(" — ") + *row.error : row.name);
        auto *list = new QListView(this);
        list->setModel(new QStringListModel(lines, list));
        list->setUniformItemSizes(true);
        list->setMaximumHeight(160);
        layout->addWidget(list);
    };
    addList(data.failedItems, QStringLiteral("transfer_failed_files %lld"), QStringLiteral("%lld failed"));
    addList(data.successItems, QStringLiteral("transfer_success_files %lld"), QStringLiteral("%lld transferred"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (revealActionFor(data) != RevealAction::none) {
        auto *reveal = new QPushButton(textOr(QStringLiteral("transfer_result_reveal"), QStringLiteral("Show")), this);
        reveal->setObjectName(QStringLiteral("page3ResultReveal"));
        reveal->setAutoDefault(false);
        const RevealAction action = revealActionFor(data);
        const QString url = *data.destinationURL;
        connect(reveal, &QPushButton::clicked, this, [action, url] {
            if (action == RevealAction::openFolder)
                platform::FileManagerActions::shared().open(url);
            else
                platform::FileManagerActions::shared().reveal({url});
        });
        buttons->addWidget(reveal);
    }
    auto *close = new QPushButton(textOr(QStringLiteral("close"), QStringLiteral("Close")), this);
    // Return and Escape are set here, not left to Qt's guess.
    close->setDefault(true);
    close->setAutoDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

// ---- panel host ----

DestinationPanelHost::DestinationPanelHost(Page3ViewModel &model, DropActionsSource actions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_stack(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    auto *overview = new QWidget(m_stack);
    fill(overview, 0.12);
    auto *overviewLayout = new QVBoxLayout(overview);
    overviewLayout->addStretch(1);
    for (Page3DestinationMode mode : {Page3DestinationMode::libraryEmbed, Page3DestinationMode::transfer,
                                      Page3DestinationMode::externalToExternal}) {
        auto *row = new QWidget(overview);
        row->setMaximumWidth(360);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setSpacing(14);
        rowLayout->addWidget(new ModeGlyph(int(mode), 18, row));
        auto *texts = new QLabel(QStringLiteral("<b>%1</b><br><span style='color:#98989d'>%2</span>")
                                     .arg(tabTitle(mode).toHtmlEscaped(), modeDescription(mode).toHtmlEscaped()),
                                 row);
        texts->setWordWrap(true);
        rowLayout->addWidget(texts, 1);
        overviewLayout->addWidget(row, 0, Qt::AlignHCenter);
    }
    overviewLayout->addStretch(1);
    m_stack->addWidget(overview);
    m_stack->addWidget(new TransferModePanel(model, std::move(actions), m_stack));
    connect(&model.services().preferences, &AppPreferences::page3DestinationModeChanged, this,
            &DestinationPanelHost::showMode);
    connect(&model, &Page3ViewModel::transferErrorChanged, this, &DestinationPanelHost::presentError);
    connect(&model, &Page3ViewModel::transferResultChanged, this, &DestinationPanelHost::presentResult);
    connect(&model, &Page3ViewModel::showConflictSheetChanged, this, &DestinationPanelHost::presentConflicts);
    showMode();
    presentConflicts();
}

void DestinationPanelHost::showMode()
{
    // The embed and external panels come with their own views; until then
    // their modes show the overview.
    m_stack->setCurrentIndex(m_model.services().preferences.page3DestinationMode() == Page3DestinationMode::transfer
                                 ? 1
                                 : 0);
}

void DestinationPanelHost::presentError()
{
    const std::optional<QString> error = m_model.transferError();
    if (!error)
        return;
    QPointer<Page3ViewModel> model(&m_model);
    auto *box = new QMessageBox(QMessageBox::Warning,
                                textOr(QStringLiteral("transfer_error_title"), QStringLiteral("Transfer failed")),
                                *error, QMessageBox::Ok, this);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [model] {
        if (model)
            model->setTransferError(std::nullopt);
    });
    box->open();
}

void DestinationPanelHost::presentResult()
{
    const std::optional<TransferResultData> result = m_model.transferResult();
    if (!result) {
        if (m_resultSheet)
            m_resultSheet->close();
        return;
    }
    if (m_resultSheet)
        m_resultSheet->close();
    QPointer<Page3ViewModel> model(&m_model);
    const TransferResultData::Reanalysis reanalysis = result->reanalysis;
    auto *sheet = new TransferResultSheet(*result, [model, reanalysis] {
        return model && model->isReanalysisRunning(reanalysis);
    }, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [model] {
        if (model)
            model->setTransferResult(std::nullopt);
    });
    m_resultSheet = sheet;
    sheet->open();
}

void DestinationPanelHost::presentConflicts()
{
    if (!m_model.showConflictSheet()) {
        // The model answered (or dropped) the conflicts: the sheet goes
        // without answering again.
        if (m_conflictSheet)
            m_conflictSheet->dismiss();
        return;
    }
    if (m_conflictSheet)
        return;
    QPointer<Page3ViewModel> model(&m_model);
    auto *sheet = new Page3ConflictResolutionView(
        m_model,
        [model] {
            if (model)
                model->confirmConflictResolution();
        },
        [model] {
            if (model)
                model->cancelConflictResolution();
        },
        this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_conflictSheet = sheet;
    sheet->open();
}

} // namespace rc::page3
