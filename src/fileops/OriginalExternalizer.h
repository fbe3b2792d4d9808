#pragma once

#include "fileops/FileJobResult.h"
#include "model/MediaKind.h"
#include "platform/FileOperationError.h"

#include <QString>

#include <functional>

#include <optional>

namespace rc {

// How externalizing one original ended.
struct ExternalizeResult {
    enum class Kind {
        success,             // original in the trash (trashedPath when known), verified link in its place
        directlyDeleted,     // original removed for good, verified link in its place
        trashFailed,         // nothing changed
        directDeleteFailed,  // nothing changed
        symlinkCreateFailed, // no link; restoredFromTrash tells whether the original is back
        restoreFailed,       // no link and the original not back (in the trash at trashedPath, or gone)
        targetMissing,
        incompatibleType,
        sizeMismatch,
        fingerprintMismatch,
        notOriginal,
    };
    Kind kind = Kind::targetMissing;
    std::optional<QString> trashedPath;
    qint64 originalSize = 0; // the expected size the caller passed
    bool restoredFromTrash = false;
    std::optional<platform::FileOperationError> error;

    // The same as one item of a job: an original that left and came back
    // from the trash was rolled back; every other failure changed nothing,
    // or (restoreFailed) lost the original's place.
    FileJobOutcome outcome() const;
    FileJobErrorCode errorCode() const; // for a failure
};

// Whether a file with this path's extension is media of `kind`: sidecars
// ("xmp", "aae", "thm", "srt", "vtt", any letter case) and names without an
// extension never are.
bool extensionMatchesMediaType(MediaKind kind, const QString &path);

// Turns the original at `originalPath` (inside a library) into a symbolic
// link to `candidatePath`, an identical copy outside it: the candidate is
// checked (exists, kind, same name ignoring case, size when above 4096 bytes,
// same content), the original goes to the trash (or, when the trash fails and
// `allowDirectRemoval`, for good), the link is made and read back; any
// failure after the original left brings it back from the trash. The
// candidate must still be the file that was compared (identity, size,
// modification time) after the original left and before the link is placed:
// one replaced meanwhile brings the original back (fingerprintMismatch,
// restoredFromTrash). Blocks the
// calling thread (it reads both files); any thread.
// What a journal keeps of the steps, each before the next one starts:
// `checked` receives the digest the candidate was checked with, before the
// original moves (false: it was not kept, and nothing moves); `trashed` the
// original's new place in the trash.
struct ExternalizeSteps {
    std::function<bool(const QString &digest)> checked;
    std::function<void(const QString &trashedPath)> trashed;
};
ExternalizeResult externalizeOriginal(const QString &originalPath, const QString &candidatePath, qint64 expectedSize,
                                      MediaKind kind, bool allowDirectRemoval, const QString &tag,
                                      const ExternalizeSteps &steps = {});

// Whether the volume holding the path is local; a volume that cannot be
// asked counts as local.
bool isPathOnLocalVolume(const QString &path);

} // namespace rc
