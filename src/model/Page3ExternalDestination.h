#pragma once

#include "core/JsonDecoded.h"
#include "model/ExternalSourceFile.h"
#include "model/TransferFileStatus.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// A folder registered as the destination of moves between external folders.
// Identified by id; no equality. The first four fields are stored; the others
// exist at run time and take their starting values when read back.
struct Page3ExternalDestination {
    QUuid id;
    std::optional<QByteArray> bookmarkData;
    QString name;
    std::optional<QString> lastKnownPath;

    QString url = QStringLiteral("/");
    bool isAccessible = false;
    QList<ExternalTransferItem> assignedItems;
    bool isExpanded = true;
    FolderTransferState transferState = FolderTransferState::idle();

    // Shown under the destination's name: the last known path (or the name)
    // while unreachable, else the volume name and the volume-relative path.
    QString displayPath() const;

    QJsonValue toJson() const;
    static json::Decoded<Page3ExternalDestination> fromJson(const QJsonValue &value, const QString &path);
};

} // namespace rc
