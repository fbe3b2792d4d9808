#pragma once

#include "model/Page3DisplaySnapshot.h"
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
    // False: only fileId and indent are known; the model builds the rest
    // when the row is first read, so a long list costs only what is shown.
    bool built = true;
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
QList<MediaRow> buildMediaRows(const Page3DisplaySnapshot &snapshot, const FileRowSources &sources);
// The rows with files left to be built on first read (see FileRow::built).
QList<MediaRow> buildShallowMediaRows(const Page3DisplaySnapshot &snapshot);
FileRowSources fileRowSourcesOf(Page3ViewModel &model, const QSet<QUuid> &assigned);

// The media list's rows. Each new list of rows is applied as changes keyed
// by the row id: equal rows stay, changed rows are one dataChanged each, a
// run of rows that went or came is one remove or insert; never a reset.
class MediaListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { RowRole = Qt::UserRole + 1, FileIdRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    const MediaRow &rowAt(int row) const { return built(row); }
    const QList<MediaRow> &rows() const { return m_rows; }

    // Builds a row left unbuilt (its file id and indent).
    using FileBuilder = std::function<FileRow(const QUuid &fileId, double indent)>;
    void setFileBuilder(FileBuilder builder) { m_builder = std::move(builder); }

    void setRows(QList<MediaRow> rows);
    // Builds again only the rows of `ids` (a selection or assignment
    // change): one dataChanged per row that came out different.
    void refreshFiles(const QSet<QUuid> &ids, const std::function<FileRow(const FileRow &)> &rebuild);

private:
    void indexFiles();
    bool sameRow(const MediaRow &old, MediaRow &incoming) const;
    const MediaRow &built(int row) const;
    mutable QList<MediaRow> m_rows;
    FileBuilder m_builder;
    QHash<QUuid, int> m_fileRow;
};

} // namespace page3
} // namespace rc

Q_DECLARE_METATYPE(rc::page3::MediaRow)
