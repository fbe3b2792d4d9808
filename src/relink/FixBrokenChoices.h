#pragma once

#include "relink/RelinkTypes.h"
#include "relink/VolumeBarItem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace rc {

// The fix-broken tab's choices and figures, as pure functions of its rows.
// `search` is the window's search text before trimming; `existence` maps
// standardized paths to whether they exist (a path it lacks exists).

// True when every attribute both sides have agrees: an exactName candidate,
// sizes equal when both are known, dates at most 3.0 s apart, durations at
// most 0.5 s apart.
bool isAttributeMatch(const RelinkEntry &row, const AlternativeCandidate &candidate,
                      const QHash<QUuid, double> &candidateDurations);

bool isShown(const RelinkEntry &row, const QString &trimmedSearch);
// Whether the candidate's path is not recorded as missing.
bool candidateMayExist(const AlternativeCandidate &candidate, const QHash<QString, bool> &existence);

// Each shown row takes its first exactly sized, not missing candidate on
// `volume` (names compared exactly). True when a row changed.
bool selectRecoveryVolume(QList<RelinkEntry> &rows, const QString &volume, const QString &search,
                          const QHash<QString, bool> &existence);
// Every shown row loses its choice. True when a row changed.
bool clearChoices(QList<RelinkEntry> &rows, const QString &search);

QList<VolumeBarItem> fixBrokenVolumeBars(const QList<RelinkEntry> &rows, const QString &search, bool matchedOnly,
                                         const QHash<QUuid, double> &candidateDurations,
                                         const QHash<QString, bool> &existence, const QSet<QString> &mountedNames);

int selectedBrokenEntryCount(const QList<RelinkEntry> &rows, const QString &search);
int unmatchedBrokenEntryCount(const QList<RelinkEntry> &rows, const QString &search);
bool hasTargetNameMatches(const QList<RelinkEntry> &rows);
int completedRelinkCount(const QList<RelinkEntry> &rows);
int failedRelinkCount(const QList<RelinkEntry> &rows);

} // namespace rc
