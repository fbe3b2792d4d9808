#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace rc {

// The live progress of the one page 3 run that is going on. The page model
// replaces the published value with an updated copy on every accepted
// progress report; never persisted.
struct ActiveTransferState {
    QUuid destinationId;
    QString folderName;
    double progress = 0;
    QString currentFileName;
    qint64 completedBytes = 0;
    qint64 totalBytes = 0;
    double bytesPerSecond = 0;
    // An anchored estimate: the remaining time at a later moment t is
    // etaSeconds minus the seconds from etaAnchorAt to t, so a display can
    // count down between reports. Both present or both absent.
    std::optional<double> etaSeconds;
    std::optional<QDateTime> etaAnchorAt;
    QDateTime startedAt;

    // The state at the start of a run: nothing done, no estimate yet.
    static ActiveTransferState started(const QUuid &destinationId, const QString &folderName, qint64 totalBytes,
                                       const QDateTime &now);

    // completed / total, and 0 while the total is below one byte (an empty
    // run must not divide by zero or show progress).
    static double progressFraction(qint64 completedBytes, qint64 totalBytes);

    // The copy that a progress report publishes.
    ActiveTransferState reported(qint64 completed, qint64 total, const QString &currentFile, double rate,
                                 std::optional<double> eta, std::optional<QDateTime> anchor) const;

    bool operator==(const ActiveTransferState &other) const = default;
};

} // namespace rc
