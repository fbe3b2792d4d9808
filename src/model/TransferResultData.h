#pragma once

#include "model/ExternalCopySummary.h"
#include "model/LibraryEmbedSummary.h"
#include "model/UiText.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <variant>

namespace rc {

// The display-ready model of the sheet shown when a page 3 run ends.
// Identified by id; fixed once made. Its texts are catalog keys with their
// arguments (or verbatim names), resolved by the sheet in the current locale.
struct TransferResultData {
    enum class Status { success, partial, cancelled };
    enum class FolderTint { purple, indigo };
    enum class RowTint { neutral, success, danger, warning, info };

    // folder (with its tint) or a library bundle's file icon (by its path).
    struct DestinationIcon {
        enum class Kind { folder, libraryFile };
        Kind kind = Kind::folder;
        FolderTint tint = FolderTint::purple; // folder only
        QString path;                         // libraryFile only

        static DestinationIcon folder(FolderTint tint) { return {Kind::folder, tint, {}}; }
        static DestinationIcon libraryFile(QString path) { return {Kind::libraryFile, FolderTint::purple, std::move(path)}; }
    };

    // One summary line. Identified by id.
    struct SummaryRow {
        QUuid id;
        QString icon; // a system symbol name, such as "trash"
        RowTint tint = RowTint::neutral;
        UiText text;
    };

    // One file of a list. Identified by id.
    struct FileRow {
        QUuid id;
        QString name;
        QString path;
        std::optional<QString> error;
    };

    // Which re-analysis the sheet waits for: one library, none, or any.
    struct Reanalysis {
        enum class Kind { library, none, global };
        Kind kind = Kind::none;
        QString libraryURL; // library only

        static Reanalysis library(QString url) { return {Kind::library, std::move(url)}; }
        static Reanalysis none() { return {Kind::none, {}}; }
        static Reanalysis global() { return {Kind::global, {}}; }
    };

    QUuid id;
    Status status = Status::success;
    UiText title;
    DestinationIcon sourceIcon;
    UiText sourceName;
    DestinationIcon destinationIcon;
    QString destinationName;
    qint64 totalBytes = 0;
    std::optional<QString> destinationURL;
    qint64 successCount = 0;
    qint64 failedCount = 0;
    QList<SummaryRow> extraRows;
    QList<FileRow> successItems;
    QList<FileRow> failedItems;
    // Files a cancel left undone: the one it interrupted (nothing of it
    // stays) and those never started. Neither done nor failed.
    QList<FileRow> cancelledItems;
    Reanalysis reanalysis;

    // A run's heading says how it ended: cancelled, complete, failed (no
    // file done) or partly failed; these are the catalog keys of each.
    struct OutcomeTitles {
        QString completed, partial, failed, cancelled;
    };
    static UiText outcomeTitle(Status status, qint64 successCount, const OutcomeTitles &titles);

    static TransferResultData fromLibraryEmbed(const LibraryEmbedSummary &summary);
    static TransferResultData fromPage3External(const ExternalCopySummary &summary);

    // The name of the one folder that held every file of the list; nothing
    // for an empty list, for files in different folders or for bare names.
    static std::optional<QString> commonSourceName(const QStringList &paths);
};

} // namespace rc
