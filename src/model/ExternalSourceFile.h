#pragma once

#include "model/FCPMediaFile.h"
#include "model/TransferFileStatus.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// A media file outside every library (a link target) that an external move
// copies or moves. Identified by id; compares and hashes all six fields.
struct ExternalSourceFile {
    QUuid id;            // the id of the library media file whose link points here
    QString url;         // the file itself (absolute path)
    QString name;
    qint64 sizeBytes = 0; // 0 when the attributes cannot be read
    QString sizeString;   // empty below one byte
    std::optional<QByteArray> bookmark;

    // The link target of a library media file, when the file is a link with
    // a target text and something exists at the target. Reads the file system.
    static std::optional<ExternalSourceFile> fromMediaFile(const FCPMediaFile &file);

    bool operator==(const ExternalSourceFile &other) const = default;
};

size_t qHash(const ExternalSourceFile &file, size_t seed = 0) noexcept;

// One source queued for an external destination. Identified by id; no equality.
struct ExternalTransferItem {
    QUuid id;
    ExternalSourceFile source;
    TransferFileStatus status = TransferFileStatus::pending();

    static ExternalTransferItem queued(const ExternalSourceFile &source)
    {
        return {source.id, source, TransferFileStatus::pending()};
    }
};

} // namespace rc
