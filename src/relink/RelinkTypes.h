#pragma once

#include "model/FCPMediaFile.h"
#include "model/FileLocation.h"
#include "model/LinkResolutionState.h"
#include "relink/CandidateMatchingMode.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace rc {

class FileOperationJournal;

// The state of one row of the manage-media window's tabs; `failed` carries
// the text shown for it.
struct RelinkEntryStatus {
    enum class Kind { pending, noMatch, ready, relinking, completed, failed };
    Kind kind = Kind::pending;
    QString message; // failed only

    static RelinkEntryStatus of(Kind kind) { return {kind, {}}; }
    static RelinkEntryStatus failed(QString message) { return {Kind::failed, std::move(message)}; }
    bool is(Kind other) const { return kind == other; }
    bool operator==(const RelinkEntryStatus &) const = default;
};

// One file that could take the place of a lost link target.
struct AlternativeCandidate {
    QUuid id; // keys candidateDurations
    QString path;
    QString volumeName;
    qint64 sizeBytes = 0; // 0: could not be read
    QString sizeString;   // empty when the size is unknown
    CandidateMatchingMode matchingMode = CandidateMatchingMode::exactName;
    SizeMatchKind sizeMatchKind = SizeMatchKind::estimated;
    bool isNetwork = false;
    bool isInternal = false;
    std::optional<QDateTime> modificationDate;
};

// One row of the fix-broken tab: a library link whose target is lost.
struct RelinkEntry {
    QUuid id; // the lost file's id
    FCPMediaFile brokenFile;
    QString brokenTargetPath;
    QList<AlternativeCandidate> alternatives;
    std::optional<int> selectedAlternativeIndex; // none: the link stays broken
    RelinkEntryStatus status;
    bool isOfflineDrive = false;
    QString cachedFormattedPath;
    qint64 displaySizeBytes = 0;
    std::optional<double> displayDurationSeconds;

    // 0 with an exactly sized alternative, 1 with only estimated ones, 2 with none.
    unsigned sizeMatchRank() const;
    // The chosen alternative when the index is in range.
    const AlternativeCandidate *chosenAlternative() const;
};

// Why a chosen file cannot serve as a link's new target (or that it can).
enum class CandidateExecutability { executable, missing, isSymlink, incompatibleType, sizeMismatch };

// What a repair run hands the libraries page.
struct RelinkResult {
    QSet<QUuid> relinkedFileIds;
    QHash<QUuid, QString> newTargetPaths;
    QSet<QUuid> externalizedFileIds;
    // The journals of the originals that became links: each stays on the
    // disk until the library's record names the link durably, and the
    // libraries page, which writes that record, closes them then.
    QList<std::shared_ptr<FileOperationJournal>> journals;
};

// One row of the link-status, externalize and media-change tabs.
struct LinkStatusEntry {
    QUuid id;
    FCPMediaFile file;
    QString currentTargetPath;
    QString currentVolumeName;
    QList<FileLocation> allLocations;
    // How each location was found, by position as the row was built; dropping
    // vanished locations shortens allLocations only, so read it by a checked
    // position.
    QList<CandidateMatchingMode> allLocationModes;
    int selectedLocationIndex = -1; // either index may be out of range
    int currentLocationIndex = -1;
    qint64 resolvedSizeBytes = 0;
    RelinkEntryStatus status;
    LinkResolutionState resolutionState = LinkResolutionState::healthy;
    bool isOriginal = false;
    std::optional<QString> originalFingerprint;
    QString cachedRelativePath; // the target's folder below its volume, ending in "/"
    QString cachedSizeString;   // empty below 1 byte

    bool hasSelectedLocation() const
    {
        return selectedLocationIndex >= 0 && selectedLocationIndex < allLocations.size();
    }
};

} // namespace rc
