#pragma once

#include "model/Page3DisplaySnapshot.h"
#include "ui/KeyedRows.h"
#include "ui/StatusCapsule.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <variant>

namespace rc {

class Page3ViewModel;

namespace page3 {

// One media file row as drawn, compared by value: a row whose fields did not
// change is not repainted.
struct FileRow {
    QUuid fileId;
    QString fileName;
    MediaKind kind = MediaKind::video;
    std::optional<QString> symlinkDisplayPath;
    std::optional<QString> originalLibraryName;
    std::optional<QString> libraryPath;
    bool isSelected = false;
    bool isAssigned = false;
    bool isUnreachable = false;
    std::optional<QString> unreachableDriveName;
    UnreachableBadgeKind unreachableKind = UnreachableBadgeKind::fileMissing;
    double indent = 0;
    QString finderRevealPath;
    QString fallbackSize;
    bool operator==(const FileRow &) const = default;
};

struct HeaderRow {
    bool isVolume = true;
    QString name; // the volume's or the event's
    qint64 videoCount = 0;
    qint64 audioCount = 0;
    qint64 imageCount = 0;
    bool isNetwork = false;
    bool isInternal = false;
    bool collapsed = false;
    bool indented = false; // an event header under a volume header
    bool operator==(const HeaderRow &) const = default;
};

struct MediaRow {
    QString id; // the display item's id
    std::variant<HeaderRow, FileRow> value;
    bool operator==(const MediaRow &) const = default;
};

// What building a file row reads of the page model.
struct FileRowSources {
    const QHash<QUuid, QString> &symlinkDisplayPathMap;
    const QHash<QUuid, QString> &originalLibraryNameMap;
    const QHash<QUuid, FCPMediaFile> &fileByID;
    const QHash<QUuid, QString> &fileVolumeNameMap;
    const QSet<QUuid> &unmountedVolumeSymlinkIds;
    const QSet<QUuid> &unreachableSymlinkIds;
    const QSet<QUuid> &missingFileIds;
    const QSet<QUuid> &selectedFiles;
    const QSet<QUuid> &assignedIds;
    const std::optional<QString> &currentLibraryPath;
};

FileRow buildFileRow(const FCPMediaFile &file, double indent, const FileRowSources &sources);
// A header item's row under the snapshot's collapsed sets and grouping.
HeaderRow buildHeaderRow(const Page3MediaDisplayItem &item, const Page3DisplaySnapshot &snapshot);
FileRowSources fileRowSourcesOf(Page3ViewModel &model, const QSet<QUuid> &assigned);

// The media list's rows: the display snapshot's items, shared with it, each
// made into the row drawn when it is first read, so that a list of 100,000
// files costs what its screen shows. A new snapshot is applied as changes
// keyed by the row id: a run of rows that went or came is one remove or
// insert, a kept row that moved is a move, a row already read whose drawing
// changed is one dataChanged (in runs), one never read is built fresh when
// it is. Only a list with no row in common (another library) resets.
class Page3MediaListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { RowRole = Qt::UserRole + 1, FileIdRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    const MediaRow &rowAt(int row) const { return built(row); }

    // Builds a file row from its record and indent.
    using FileBuilder = std::function<FileRow(const FCPMediaFile &file, double indent)>;
    void setFileBuilder(FileBuilder builder) { m_builder = std::move(builder); }

    void setSnapshot(const Page3DisplaySnapshot &snapshot);
    // Builds again the rows of `ids` already read (a selection or
    // assignment change): one dataChanged per row that came out different.
    void refreshFiles(const QSet<QUuid> &ids);

private:
    MediaRow make(const Page3MediaDisplayItem &item) const;
    const MediaRow &built(int row) const;

    Page3DisplaySnapshot m_headers; // the collapsed sets and grouping the headers show
    KeyedRows<Page3MediaDisplayItem> m_items; // shared with the snapshot
    // Per row: its place in m_built once read, else -1.
    mutable KeyedRows<qint32> m_slot;
    mutable QList<MediaRow> m_built;
    FileBuilder m_builder;
};
} // namespace page3
} // namespace rc

Q_DECLARE_METATYPE(rc::page3::MediaRow)
