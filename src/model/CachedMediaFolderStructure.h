#pragma once

// The stored snapshot of a media folder's tree, written per folder into
// "folder_structures/<FOLDER-ID>.json" after a scan, so the tree can be shown
// and restored without walking the folder again. No identity; records are
// equal member by member (equal records have equal stored text, which the
// store's pieces rely on). Lists keep the order of the tree they were made
// from.

#include "core/JsonDecoded.h"
#include "model/MediaKind.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

struct CachedMediaFile {
    QString name;
    QString filePath;     // absolute
    QString relativePath; // as the MediaFile had it
    qint64 sizeBytes = 0;
    std::optional<QString> sizeDisplay; // the size text shown, when kept
    MediaKind mediaType = MediaKind::video;
    bool isUsed = false;
    std::optional<QDateTime> creationDate;
    std::optional<QDateTime> modificationDate;

    // The text a rebuilt MediaFile shows: the kept text as it is, "-" below
    // one byte, else the formatted byte count. Formats only when needed.
    QString sizeText() const;

    QJsonValue toJson() const;
    // The same form straight to and from bytes (a structure of a large
    // folder is hundreds of thousands of records).
    void writeJson(json::StreamWriter &out) const;
    // Brings the path's characters toward the cache before the record is
    // written: a folder's records are written long after the walk made them.
    void fetchForWriting() const
    {
        const char *path = reinterpret_cast<const char *>(filePath.constData());
        __builtin_prefetch(path);
        __builtin_prefetch(path + 64);
    }
    static bool readJson(json::PullReader &in, CachedMediaFile &out);
    static json::Decoded<CachedMediaFile> fromJson(const QJsonValue &value, const QString &path);

    // Member by member, as the record's description lists them.
    friend bool operator==(const CachedMediaFile &a, const CachedMediaFile &b);
};

// While one is alive on a thread, the file records written on it leave out
// what their path gives (the name as its last part, the path below `root`)
// and isUsed when false, and the records read on it take those members from
// the path where they are missing. The structure's pieces are written and
// read in one (a third of their text, and of the time to make and write
// it, was those members); the same `root` must be in force for both, so a
// piece is only ever read below the folder it was written for.
class FileRecordsBelow
{
public:
    explicit FileRecordsBelow(const QString &root);
    ~FileRecordsBelow();
    Q_DISABLE_COPY_MOVE(FileRecordsBelow)

private:
    const QString *m_outer;
};

} // namespace rc

// Moves by its bytes, as MediaFile does: the stored form of a tree is lists
// of hundreds of thousands of these.
Q_DECLARE_TYPEINFO(rc::CachedMediaFile, Q_RELOCATABLE_TYPE);

namespace rc {

struct CachedMediaSubfolder {
    QString name;
    QString folderPath; // absolute
    // Written for the record's sake but never read back: the page 2
    // expansion state lives elsewhere, so a read subfolder is collapsed.
    bool isExpanded = false;
    QList<CachedMediaSubfolder> subfolders;
    QList<CachedMediaFile> files;
    std::optional<QDateTime> modificationDate;
    std::optional<QDateTime> creationDate;
    // Only inside a structure file stored in pieces: this entry stands for
    // the run of subfolders kept in that piece file, in its place. A read
    // structure has the run back and never this.
    std::optional<QString> storedIn;

    QJsonValue toJson() const;
    // The same form straight to and from bytes (a structure of a large
    // folder is hundreds of thousands of records).
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, CachedMediaSubfolder &out);
    static json::Decoded<CachedMediaSubfolder> fromJson(const QJsonValue &value, const QString &path);

    // Member by member, as the record's description lists them.
    friend bool operator==(const CachedMediaSubfolder &a, const CachedMediaSubfolder &b);
};

struct CachedMediaFolderStructure {
    qint64 version = 1;
    QUuid folderId;
    // Both absent when the writer found no mount point for the folder; with
    // them the folder is found again on a volume mounted elsewhere.
    std::optional<QString> volumeName;
    std::optional<QString> relativePath;
    // The file system the folder was on when written (platform's identity of
    // it); a volume mounted later under the same name is another one when it
    // reports a different identity.
    std::optional<QString> volumeIdentity;
    QString folderPath; // absolute, when written
    QDateTime lastScanDate;
    QList<CachedMediaSubfolder> subfolders;
    QList<CachedMediaFile> files;
    // Entries of any kind directly inside the folder when written (hidden ones
    // included); absent when listing failed. Compared to decide on a rescan.
    std::optional<qint64> rootItemCount;

    QJsonValue toJson() const;
    // The same form straight to and from bytes (a structure of a large
    // folder is hundreds of thousands of records).
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, CachedMediaFolderStructure &out);
    static json::Decoded<CachedMediaFolderStructure> fromJson(const QJsonValue &value, const QString &path);
};

} // namespace rc
