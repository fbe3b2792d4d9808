#pragma once

#include "core/JsonDecoded.h"
#include "model/FCPMediaFile.h"
#include "model/TransferFileStatus.h"

#include <QJsonArray>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// One library media file assigned to a destination. Identified by id.
struct TransferFileItem {
    QUuid id;               // the source file's id
    FCPMediaFile sourceFile;
    TransferFileStatus status = TransferFileStatus::pending();

    static TransferFileItem assigned(const FCPMediaFile &file) { return {file.id, file, TransferFileStatus::pending()}; }
};

// A folder the user chose as the destination of library-to-folder transfers.
// Identified by id. Only the first four fields are stored; the rest are set
// when the page resolves the bookmark, so a restart brings every destination
// back with nothing assigned.
struct TransferDestination {
    QUuid id;
    QByteArray bookmarkData;
    QString name;                        // the folder's last path component when added
    std::optional<QString> lastKnownPath;

    QString url = QStringLiteral("/");   // the resolved folder (absolute path)
    bool isAccessible = false;
    bool isDeleted = false;
    QList<TransferFileItem> assignedFiles;
    bool isExpanded = true;
    FolderTransferState transferState = FolderTransferState::idle();

    // The external volume's name shown beside the destination; nothing on the
    // internal disk or when no path is known.
    std::optional<QString> volumeDisplayName() const;
    // The path shown for the destination, volume name first.
    QString displayPath() const;

    QJsonValue toJson() const;
    static json::Decoded<TransferDestination> fromJson(const QJsonValue &value, const QString &path);
    // A stored list read entry by entry: a destination that does not decode
    // costs only itself (its failure goes to `skipped`).
    static QList<TransferDestination> decodeList(const QJsonArray &array, const QString &path,
                                                 QList<json::DecodeError> *skipped = nullptr);
};

} // namespace rc
