#pragma once

#include "appservices/KeyboardListNavigator.h"
#include "pages/libraries/views/MediaListRules.h"
#include "pages/libraries/views/Page1FileActions.h"
#include "pages/libraries/views/RowParts.h"
#include "ui/KeyedRows.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QLabel;
class QListView;
class QStackedWidget;
class QThreadPool;

namespace rc {

class SectionHeaderView;
class SymlinkSizeLoader;

// One media list of the shown library: one row per file in the given order,
// keyed by the file's id. Files that come or go are inserted and removed
// around the rows kept; only a list with nothing in common with the shown one
// (another library's) resets the model. A change of what rows show (sizes
// arriving, marks, the selection) repaints them in place.
class MediaListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles { IdRole = Qt::UserRole + 1 };
    explicit MediaListModel(QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void setFiles(QList<FCPMediaFile> files);
    const QList<FCPMediaFile> &files() const { return m_files.list(); }
    const FCPMediaFile &fileAt(int row) const { return m_files.at(row); }
    QModelIndex indexOf(const QUuid &id) const;
    void rowsChanged(const QSet<QUuid> &ids);
    void allRowsChanged();
    int resets() const { return m_resets; }

private:
    KeyedRows<FCPMediaFile> m_files;
    KeyedRowIndex<QUuid> m_rowById;
    int m_resets = 0;
};

// The inputs page 1 gives a media list section.
struct MediaListInputs {
    QList<FCPMediaFile> files;
    // The library the list belongs to: with the files' count and ends it
    // tells one list from another of the same length.
    QString libraryPath;
    MediaListMarks marks;
    QString emptyMessage;
    std::optional<QUuid> selectedFileId;
    QSet<QUuid> selectedFileIds;
    std::optional<qint64> validSymlinkCount;
    std::optional<qint64> totalSymlinkFileCount;
};

// The identity of a shown list: its library, its length and its two ends.
// Two libraries with equal counts give different keys.
QString mediaListKey(const QString &libraryPath, const QList<FCPMediaFile> &files);

class MediaRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Action { reveal = 0 };
    MediaRowDelegate(QListView *view, MediaListModel &model, std::function<const MediaListInputs &()> inputs,
                     std::function<std::optional<QUuid>()> focusedId, SymlinkSizeLoader *sizes);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QList<RowPart> partsOf(const FCPMediaFile &file) const;
    QString titleOf(const FCPMediaFile &file) const;

signals:
    void rowTapped(const rc::FCPMediaFile &file);
    void revealRequested(const rc::FCPMediaFile &file);

private:
    QPointer<QListView> m_view;
    MediaListModel &m_model;
    std::function<const MediaListInputs &()> m_inputs;
    std::function<std::optional<QUuid>()> m_focusedId;
    SymlinkSizeLoader *m_sizes;
};

// A titled list of one library's original or link media: the header with
// its count, the rows (kind glyph, name, a link's folder, size, reveal
// button or unreachable badge) or the empty message. A link list asks the
// size loader for unknown sizes and counts its valid links on a worker,
// once for each list it is given.
class MediaFileListSection : public QWidget
{
    Q_OBJECT
public:
    MediaFileListSection(QString titleKey, QString headerSystemImage, KeyboardListNavigator<QUuid> *navigator,
                         SymlinkSizeLoader *sizeLoader, Page1FileActions files, QWidget *parent = nullptr);

    void setInputs(MediaListInputs inputs);
    const MediaListInputs &inputs() const { return m_inputs; }
    // The header's count as shown.
    QString headerCountText() const;
    qint64 calculatedValidCount() const { return m_calculatedValidCount; }
    MediaListModel &listModel() { return m_model; }
    QListView *listView() const { return m_list; }
    MediaRowDelegate *rowDelegate() const { return m_delegate; }
    bool showsEmptyMessage() const;
    // The worker that counts valid links; tests give their own.
    std::function<qint64(const QList<FCPMediaFile> &)> countValidLinks;

signals:
    void fileTapped(const rc::FCPMediaFile &file);
    // The valid links of the current list have been counted.
    void validCountFinished();

private:
    void startListTask();
    void refreshHeader();

    MediaListInputs m_inputs;
    QString m_listKey;
    quint64 m_taskRevision = 0;
    qint64 m_calculatedValidCount = 0;
    KeyboardListNavigator<QUuid> *m_navigator;
    SymlinkSizeLoader *m_sizeLoader;
    Page1FileActions m_files;
    MediaListModel m_model;
    SectionHeaderView *m_header = nullptr;
    QLabel *m_count = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_empty = nullptr;
    QListView *m_list = nullptr;
    MediaRowDelegate *m_delegate = nullptr;
};

} // namespace rc
