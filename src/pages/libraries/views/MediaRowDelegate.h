#pragma once

#include "pages/libraries/views/MediaListInputs.h"
#include "pages/libraries/views/RowParts.h"

#include <QList>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QListView;

namespace rc {

class FileIcons;
class LibraryMediaListModel;
class SymlinkSizeLoader;

// The rows of a media list: the file's kind and name (a link's folder after
// an arrow), its size (a ring while it loads), and the reveal button, or the
// unreachable badge of a file whose volume is gone.
class MediaRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum Action { reveal = 0 };
    MediaRowDelegate(QListView *view, LibraryMediaListModel &model, std::function<const MediaListInputs &()> inputs,
                     std::function<std::optional<QUuid>()> focusedId, SymlinkSizeLoader *sizes, FileIcons &icons);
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
    LibraryMediaListModel &m_model;
    std::function<const MediaListInputs &()> m_inputs;
    std::function<std::optional<QUuid>()> m_focusedId;
    SymlinkSizeLoader *m_sizes;
    FileIcons &m_icons;
};

} // namespace rc
