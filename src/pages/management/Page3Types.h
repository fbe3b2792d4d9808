#pragma once

#include "fileops/LibrarySymlinkResolution.h"
#include "model/Page3PreprocessSnapshot.h"
#include "model/TransferMode.h"
#include "storage/FileExistenceState.h"
#include "storage/LinkResolutionSummary.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <variant>

namespace rc {

// Which of page 3's three lists holds the keyboard.
enum class Page3FocusSection { library, media, assigned };

// The outcome of one destination's availability re-check.
struct Page3PollAction {
    enum class Kind { renamed, volumeRestored, noChange, deleted, recovered };
    Kind kind = Kind::noChange;
    QString url;  // renamed, volumeRestored: the folder's new place
    QString path; // the same, as the path recorded in the destination
    QByteArray bookmark; // renamed, volumeRestored: made for `url` on the worker; empty when it could not be

    static Page3PollAction renamed(QString url, QString path) { return {Kind::renamed, url, path}; }
    static Page3PollAction volumeRestored(QString url, QString path) { return {Kind::volumeRestored, url, path}; }
    static Page3PollAction noChange() { return {Kind::noChange, {}, {}}; }
    static Page3PollAction deleted() { return {Kind::deleted, {}, {}}; }
    static Page3PollAction recovered() { return {Kind::recovered, {}, {}}; }

    bool operator==(const Page3PollAction &other) const = default;
};

// The transfer waiting for the conflict sheet's answer.
struct Page3PendingConflictTransfer {
    enum class Kind { libraryToExternal, externalToExternal };
    Kind kind = Kind::libraryToExternal;
    QUuid destinationId;
    TransferMode mode = TransferMode::backup; // externalToExternal only
    qint64 totalFileCount = 0;
};

// The link re-check after the first paint, computed off the main thread.
struct Page3LinkHydrationResult {
    QSet<QUuid> missing;
    QSet<QUuid> unreachable;
    QSet<QUuid> unmounted;
    QSet<QUuid> broken;
    QHash<QUuid, QString> names;
    qint64 validCount = 0;
    LinkResolutionSummary summary;
    // Entries of the record's existence map (under the key the map holds)
    // that the disk contradicts now, with what it says instead.
    QHash<QString, FileExistenceState> existenceCorrections;
};

// The first classification of a load's links.
struct Page3LinkClassification {
    bool hasLinks = false;
    QSet<QUuid> unreachable; // broken or unmounted
    QSet<QUuid> unmounted;
};

// What the preprocessing of a record yields: the snapshot and the first
// classification of its links, both made off the main thread.
struct Page3LoadedLists {
    Page3PreprocessSnapshot lists;
    Page3LinkClassification links;
};

} // namespace rc
