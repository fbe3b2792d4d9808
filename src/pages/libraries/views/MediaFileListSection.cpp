#include "pages/libraries/views/MediaFileListSection.h"

#include "core/AnalysisOwner.h"
#include "core/Localizable.h"
#include "fileops/SymlinkSizeLoader.h"
#include "library/FCPLibraryLinks.h"
#include "pages/libraries/views/Page1Widgets.h"
#include "platform/WhenFinished.h"
#include "ui/FileListRow.h"
#include "ui/KeyedListEnds.h"
#include "ui/KeyboardNavigableList.h"
#include "ui/ScaledStacks.h"
#include "ui/SectionHeaderView.h"
#include "ui/ShellColors.h"
#include "ui/UITextSizeScaling.h"

#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>
#include <tuple>

namespace rc {

namespace {
constexpr double kFileRowTrailingSpacing = 6;
constexpr double kRowHeight = 24;
} // namespace

QString mediaListKey(const QString &libraryPath, const QList<FCPMediaFile> &files)
{
    if (files.isEmpty())
        return libraryPath + QStringLiteral("|0");
    return libraryPath + u'|' + QString::number(files.size()) + u'|' + files.first().id.toString() + u'|'
           + files.last().id.toString();
}

// ---- model ----

MediaListModel::MediaListModel(QObject *parent) : QAbstractListModel(parent) {}

int MediaListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_files.size());
}

QVariant MediaListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_files.size())
        return {};
    const FCPMediaFile &file = m_files[index.row()];
    if (role == IdRole)
        return file.id;
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return file.name;
    return {};
}

namespace {

const QUuid &fileId(const FCPMediaFile &file)
{
    return file.id;
}

// What a row shows of its record (and what its delegate reads of it).
bool sameRow(const FCPMediaFile &a, const FCPMediaFile &b)
{
    const auto fields = [](const FCPMediaFile &f) {
        return std::tie(f.id, f.url, f.name, f.size, f.sizeBytes, f.mediaType, f.isSymlink, f.symlinkTarget,
                        f.modificationDate, f.creationDate, f.isMissingReference,
                        f.missing().missingReferenceExpectedRelativePath, f.missing().missingReferenceLibraryPath);
    };
    return fields(a) == fields(b);
}

} // namespace

void MediaListModel::setFiles(QList<FCPMediaFile> files)
{
    const bool sameRows = files.size() == m_files.size()
                          && std::equal(files.cbegin(), files.cend(), m_files.cbegin(),
                                        [](const FCPMediaFile &a, const FCPMediaFile &b) { return a.id == b.id; });
    if (sameRows) {
        // The same files in the same order: what they show may have changed.
        m_files = std::move(files);
        allRowsChanged();
        return;
    }
    const KeyedListEnds ends = keyedListEnds(m_files, files, fileId, fileId);
    const bool replaced = m_files.isEmpty() || files.isEmpty()
                          || std::none_of(files.cbegin(), files.cend(),
                                          [this](const FCPMediaFile &file) { return m_rowById.contains(file.id); });
    if (replaced) {
        // Another list altogether (another library, or the first): nothing
        // shown stays, so nothing is kept.
        beginResetModel();
        m_files = std::move(files);
        reindex();
        ++m_resets;
        endResetModel();
        return;
    }
    // Files came or went (a rescan, a relink): the rows kept stay, with the
    // selection and the scroll position on them.
    const QList<FCPMediaFile> previous = m_files;
    if (ends.oldMiddle > 0) {
        beginRemoveRows({}, int(ends.head), int(ends.head + ends.oldMiddle - 1));
        m_files.remove(ends.head, ends.oldMiddle);
        endRemoveRows();
    }
    if (ends.newMiddle > 0) {
        beginInsertRows({}, int(ends.head), int(ends.head + ends.newMiddle - 1));
        m_files.insert(ends.head, ends.newMiddle, FCPMediaFile{});
        std::copy(files.cbegin() + ends.head, files.cbegin() + ends.head + ends.newMiddle,
                  m_files.begin() + ends.head);
        endInsertRows();
    }
    m_files = std::move(files);
    reindex();
    // A kept row whose record changed repaints, in runs of such rows.
    qsizetype runStart = -1;
    const auto endRun = [&](qsizetype end) {
        if (runStart >= 0)
            emit dataChanged(index(int(runStart)), index(int(end - 1)));
        runStart = -1;
    };
    const auto compare = [&](qsizetype from, qsizetype to, qsizetype oldOffset) {
        for (qsizetype row = from; row < to; ++row) {
            if (sameRow(previous.at(row - oldOffset), m_files.at(row)))
                endRun(row);
            else if (runStart < 0)
                runStart = row;
        }
        endRun(to);
    };
    compare(0, ends.head, 0);
    compare(ends.head + ends.newMiddle, m_files.size(), ends.newMiddle - ends.oldMiddle);
}

void MediaListModel::reindex()
{
    m_rowById.clear();
    m_rowById.reserve(m_files.size());
    for (int i = 0; i < m_files.size(); ++i)
        m_rowById.insert(m_files[i].id, i);
}

QModelIndex MediaListModel::indexOf(const QUuid &id) const
{
    const auto it = m_rowById.constFind(id);
    return it == m_rowById.cend() ? QModelIndex() : index(*it);
}

void MediaListModel::rowsChanged(const QSet<QUuid> &ids)
{
    for (const QUuid &id : ids) {
        const QModelIndex at = indexOf(id);
        if (at.isValid())
            emit dataChanged(at, at);
    }
}

void MediaListModel::allRowsChanged()
{
    if (!m_files.isEmpty())
        emit dataChanged(index(0), index(int(m_files.size()) - 1));
}

// ---- delegate ----

MediaRowDelegate::MediaRowDelegate(QListView *view, MediaListModel &model,
                                   std::function<const MediaListInputs &()> inputs,
                                   std::function<std::optional<QUuid>()> focusedId, SymlinkSizeLoader *sizes)
    : QStyledItemDelegate(view), m_view(view), m_model(model), m_inputs(std::move(inputs)),
      m_focusedId(std::move(focusedId)), m_sizes(sizes)
{
}

QSize MediaRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(100, qRound(kRowHeight * uiFontScaleOf(option.widget)));
}

QString MediaRowDelegate::titleOf(const FCPMediaFile &file) const
{
    return file.name + arrowPart(file, m_inputs().marks).value_or(QString());
}

QList<RowPart> MediaRowDelegate::partsOf(const FCPMediaFile &file) const
{
    const MediaListMarks &marks = m_inputs().marks;
    std::optional<QString> loaded;
    bool loading = false;
    if (m_sizes) {
        const auto it = m_sizes->loadedSizes().constFind(file.id);
        if (it != m_sizes->loadedSizes().cend())
            loaded = it->size;
        loading = m_sizes->loadingIds().contains(file.id);
    }
    QList<RowPart> parts;
    const SizeCell cell = sizeCell(file, marks, loaded, loading);
    RowPart size;
    if (cell.text) {
        size.kind = RowPart::Kind::text;
        size.text = *cell.text;
        size.style = TextStyle::caption2;
        size.color = shellcolors::secondaryText();
    } else {
        size.kind = RowPart::Kind::ring;
        size.ringDiameter = 10;
        size.ringLineWidth = 1.5;
    }
    parts.append(size);
    if (isUnavailable(file, marks)) {
        RowPart badge;
        badge.kind = RowPart::Kind::capsule;
        badge.capsule = unreachableCapsule(unreachableVolumeName(file, marks), UnreachableBadgeKind::driveDisconnected);
        parts.append(badge);
    } else {
        RowPart button;
        button.symbol = QStringLiteral("folder");
        button.color = shellcolors::secondaryText();
        button.action = reveal;
        parts.append(button);
    }
    return parts;
}

void MediaRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const double scale = uiFontScaleOf(option.widget);
    const FCPMediaFile &file = m_model.fileAt(index.row());
    const MediaListInputs &inputs = m_inputs();
    FileRowData row;
    row.filePath = file.url;
    row.title = titleOf(file);
    row.isSelected = isRowSelected(file, m_focusedId(), inputs.selectedFileId, inputs.selectedFileIds);
    row.selectionColor = page1colors::accentFill();
    row.mediaType = file.mediaType;
    row.isMissing = inputs.marks.missingFileIds.contains(file.id);
    const QList<RowPart> parts = partsOf(file);
    paintFileRow(*painter, option.rect, row, scale, [&parts](QPainter &p, const QRectF &rect, double s) {
        return paintRowParts(p, parts, rect, s, kFileRowTrailingSpacing);
    });
}

bool MediaRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease || !index.isValid())
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const FCPMediaFile file = m_model.fileAt(index.row());
    const double scale = uiFontScaleOf(option.widget);
    const FileRowMetrics metrics = fileRowMetrics(FileRowSize::compact, false, scale);
    const QRectF trailing(option.rect.left(), option.rect.top(), option.rect.width() - metrics.horizontalPadding,
                          option.rect.height());
    if (rowPartActionAt(partsOf(file), trailing, scale, kFileRowTrailingSpacing, mouse->position()) == reveal) {
        emit revealRequested(file);
        return true;
    }
    emit rowTapped(file);
    return true;
}

// ---- section ----

MediaFileListSection::MediaFileListSection(QString titleKey, QString headerSystemImage,
                                           KeyboardListNavigator<QUuid> *navigator, SymlinkSizeLoader *sizeLoader,
                                           Page1FileActions files, QWidget *parent)
    : QWidget(parent), m_navigator(navigator), m_sizeLoader(sizeLoader), m_files(std::move(files))
{
    countValidLinks = [](const QList<FCPMediaFile> &links) {
        return qint64(FCPLibraryAnalyzer::refreshFileExistence(links));
    };
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    SectionHeaderView::Options header;
    header.titleKey = std::move(titleKey);
    header.systemImage = std::move(headerSystemImage);
    header.showsDivider = true;
    header.dividerHorizontalPadding = 8;
    m_header = new SectionHeaderView(header, this);
    m_count = styledLabel(QString(), TextStyle::caption, shellcolors::secondaryText(), m_header);
    m_count->setObjectName(QStringLiteral("headerCount"));
    m_header->addTrailing(m_count);
    root->addWidget(m_header);

    m_body = new QStackedWidget(this);
    m_empty = styledLabel(QString(), TextStyle::caption, shellcolors::secondaryText(), m_body);
    m_empty->setAlignment(Qt::AlignCenter);
    m_body->addWidget(m_empty);
    m_list = new SLazyVStack(2, m_body);
    m_list->setModel(&m_model);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->viewport()->setAutoFillBackground(false);
    setScaledPadding(m_list, 12, 4);
    m_delegate = new MediaRowDelegate(
        m_list, m_model, [this]() -> const MediaListInputs & { return m_inputs; },
        [this] { return m_navigator ? m_navigator->focusedId() : std::nullopt; }, m_sizeLoader);
    m_list->setItemDelegate(m_delegate);
    connect(m_delegate, &MediaRowDelegate::rowTapped, this, [this](const FCPMediaFile &file) {
        emit fileTapped(file);
        if (m_navigator)
            m_navigator->select(file.id);
    });
    connect(m_delegate, &MediaRowDelegate::revealRequested, this, [this](const FCPMediaFile &file) {
        if (m_files.reveal)
            m_files.reveal(revealPath(file));
    });
    m_body->addWidget(m_list);
    root->addWidget(m_body, 1);
    setScaledPadding(m_body, Qt::TopEdge, 4);

    if (m_navigator) {
        KeyboardNavigableModifier::install(m_list, *m_navigator);
        new NavigableScrollView(m_list, *m_navigator, std::function<QModelIndex(const QUuid &)>(
                                                          [this](const QUuid &id) { return m_model.indexOf(id); }));
        connect(&m_navigator->published(), &NavigatorSignals::focusedIdChanged, m_list->viewport(),
                qOverload<>(&QWidget::update));
    }
    if (m_sizeLoader)
        connect(m_sizeLoader, &SymlinkSizeLoader::objectWillChange, m_list->viewport(), qOverload<>(&QWidget::update));
    refreshHeader();
}

void MediaFileListSection::setInputs(MediaListInputs inputs)
{
    m_inputs = std::move(inputs);
    m_model.setFiles(m_inputs.files);
    // The marks and the selection live here, not in the model's rows.
    m_list->viewport()->update();
    m_empty->setText(m_inputs.emptyMessage);
    m_body->setCurrentIndex(m_inputs.files.isEmpty() ? 0 : 1);
    const QString key = mediaListKey(m_inputs.libraryPath, m_inputs.files);
    if (key != m_listKey) {
        m_listKey = key;
        startListTask();
    }
    refreshHeader();
}

void MediaFileListSection::startListTask()
{
    const quint64 revision = ++m_taskRevision;
    if (!isSymlinkList(m_inputs.files))
        return;
    if (m_sizeLoader)
        m_sizeLoader->loadSizes(m_inputs.files, AnalysisOwner::page1);
    if (m_inputs.validSymlinkCount)
        return;
    const QList<FCPMediaFile> links = m_inputs.files;
    auto count = countValidLinks;
    platform::whenFinished(QtConcurrent::run(QThreadPool::globalInstance(),
                                             [count, links] { return count ? count(links) : qint64(0); }),
                           this, [this, revision](qint64 valid) {
                               // A later list has replaced the one counted.
                               if (revision != m_taskRevision)
                                   return;
                               m_calculatedValidCount = valid;
                               refreshHeader();
                               emit validCountFinished();
                           });
}

QString MediaFileListSection::headerCountText() const
{
    return m_count->text();
}

bool MediaFileListSection::showsEmptyMessage() const
{
    return m_body->currentIndex() == 0;
}

void MediaFileListSection::refreshHeader()
{
    m_count->setText(mediaHeaderCount(m_inputs.files, m_inputs.marks, m_inputs.validSymlinkCount,
                                      m_inputs.totalSymlinkFileCount, m_calculatedValidCount)
                         .text());
}

} // namespace rc
