#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// One file in an embed summary or alert. Identified by id.
struct LibraryEmbedSummaryItem {
    QUuid id;                     // the library media file's id
    QString name;
    QString path;                 // the link's place inside the library
    std::optional<QString> error; // absent for successful files
};

// The outcome of one embed run, from which the result sheet is built.
// Identified by id.
struct LibraryEmbedSummary {
    QUuid id;
    QString libraryURL;
    QString libraryDisplayName;
    qint64 successCount = 0;
    qint64 failedCount = 0;
    bool wasCancelled = false;
    QList<LibraryEmbedSummaryItem> successItems;
    QList<LibraryEmbedSummaryItem> failedItems;
    QList<LibraryEmbedSummaryItem> undoneItems; // left by a cancel: interrupted or never started
    qint64 deletedCount = 0;
    qint64 failedDeletionCount = 0;
    qint64 keptByPolicyCount = 0;
    // Sources kept because another stored library still links to them, or
    // because they were saved over after their copy was made.
    qint64 keptInUseCount = 0;
    qint64 keptChangedCount = 0;
    // Sources kept because not every stored library could be read.
    qint64 keptUnknownUseCount = 0;
    qint64 totalBytes = 0;        // embedded files' sizes, negative ones as 0
};

// The files of a run that need an integrity check. Identified by id.
struct LibraryEmbedIntegrityAlertData {
    QUuid id;
    QString libraryURL;
    QList<LibraryEmbedSummaryItem> affectedFiles;
};

} // namespace rc
