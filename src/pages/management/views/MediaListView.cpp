#include "pages/management/views/MediaListView.h"
#include "core/Localizable.h"
#include "model/VolumeNames.h"

#include "appservices/AppPreferences.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3DisplayList.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3LinkStates.h"
#include "pages/management/Page3Selection.h"
#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/MediaAssignMenu.h"
#include "pages/management/views/Page3DragPayload.h"
#include "pages/management/views/Page3DropRouting.h"
#include "pages/management/views/Page3ViewKit.h"
#include "pages/management/views/Page3ViewRules.h"
#include "ui/FocusEntry.h"
#include "ui/KindColors.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>

namespace rc::page3 {

namespace {

class MediaRowDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {100, kRowHeight + 2}; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const MediaRow row = index.data(Page3MediaListModel::RowRole).value<MediaRow>();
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
            painter->drawText(box.adjusted(42, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                              header->isVolume ? displayedVolumeName(header->name) : header->name);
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

MediaListView::MediaListView(Page3ViewModel &model, AppPreferences &preferences, DropActionsSource actions,
                             QWidget *parent)
    : QListView(parent)
    , m_model(model)
    , m_actions(std::move(actions))
    , m_rows(new Page3MediaListModel(this))
{
    setObjectName(QStringLiteral("page3MediaList"));
    setAccessibleName(localized(QStringLiteral("manage_media_file_list")));
    // A file row is built from the page model's state when it is first read
    // (the stored record is the freshest; the row's own stands in for it).
    m_rows->setFileBuilder([this](const FCPMediaFile &shown, double indent) {
        const auto stored = m_model.library().fileByID().constFind(shown.id);
        const FCPMediaFile &file = stored != m_model.library().fileByID().cend() ? *stored : shown;
        return buildFileRow(file, indent, fileRowSourcesOf(m_model, m_shown.assigned));
    });
    setModel(m_rows);
    setItemDelegate(new MediaRowDelegate(this));
    installMediaAssignMenu(*this, model, preferences, m_actions);
    new FocusEntry(this, [this] { m_model.keyboard().setActiveKeyboardSection(Page3FocusSection::media); });
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setFrameShape(QFrame::NoFrame);
    fill(viewport(), 0.12);
    for (auto signal : {&Page3DisplayList::displaySnapshotChanged, &Page3DisplayList::displayRowsToggled})
        connect(&model.displayList(), signal, this, &MediaListView::republish);
    connect(&model.selection(), &Page3Selection::selectedFilesChanged, this, &MediaListView::refreshChangedFiles);
    for (auto signal : {&Page3Assignment::transferAssignedIdsChanged, &Page3Assignment::embedAssignedIdsChanged,
                        &Page3Assignment::externalAssignedIdsChanged})
        connect(&model.assignment(), signal, this, &MediaListView::refreshChangedFiles);
    for (auto signal : {&Page3LinkStates::unreachableSymlinkIdsChanged,
                        &Page3LinkStates::unmountedVolumeSymlinkIdsChanged, &Page3LinkStates::missingFileIdsChanged})
        connect(&model.linkStates(), signal, this, &MediaListView::refreshChangedFiles);
    connect(&preferences, &AppPreferences::page3DestinationModeChanged, this,
            &MediaListView::republish);
    republish();
}

MediaListView::FileSets MediaListView::currentSets() const
{
    return {m_model.selection().selectedFiles(), m_model.assignment().assignedIdsForCurrentMode(),
            m_model.linkStates().unreachableSymlinkIds(), m_model.linkStates().unmountedVolumeSymlinkIds(),
            m_model.linkStates().missingFileIds()};
}

void MediaListView::republish()
{
    m_shown = currentSets();
    m_rows->setSnapshot(m_model.displayList().displaySnapshot());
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
    m_rows->refreshFiles(touched);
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
                m_model.displayList().toggleVolumeCollapsed(header->name);
            else
                m_model.displayList().toggleEventCollapsed(header->name);
            return;
        }
        const QUuid id = std::get<FileRow>(row.value).fileId;
        const auto file = m_model.library().fileByID().constFind(id);
        if (file != m_model.library().fileByID().cend()) {
            const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
            // A press inside the selection keeps it, so that it can be dragged.
            if (!(m_model.selection().selectedFiles().contains(id) && modifiers == Qt::NoModifier))
                m_model.selection().handleMediaFileClick(*file, modifiers);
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
    const QUuid id = under.data(Page3MediaListModel::FileIdRole).toUuid();
    if (id.isNull())
        return;
    const QString payload = m_model.selection().dragPayload(id);
    auto *mime = new QMimeData;
    if (!payload.isEmpty())
        mime->setText(encodeDragPayload(decodeDragPayload(payload)));
    if (const QList<QUuid> leftOut = m_model.selection().dragLeftOut(id); !leftOut.isEmpty())
        mime->setData(QString::fromLatin1(kLeftOutDragFormat), encodeDragPayload(leftOut).toLatin1());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(mediaDragPixmap());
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

} // namespace rc::page3
