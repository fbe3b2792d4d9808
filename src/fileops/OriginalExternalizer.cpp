#include "fileops/OriginalExternalizer.h"

#include "core/Log.h"
#include "core/PathComponents.h"
#include "core/PathNormalizer.h"
#include "model/ContentFingerprint.h"
#include "platform/EntryIdentity.h"
#include "platform/EntryMove.h"
#include "platform/EntryRemoval.h"
#include "platform/SymbolicLink.h"
#include "platform/SymbolicLinkWriting.h"
#include "platform/Trash.h"
#include "platform/VolumeInfo.h"

#include <QFileInfo>

#include <cerrno>

namespace rc {
namespace {

using Kind = ExternalizeResult::Kind;

ExternalizeResult result(Kind kind, qint64 size = 0)
{
    ExternalizeResult out;
    out.kind = kind;
    out.originalSize = size;
    return out;
}

void log(const QString &marker, const QString &tag, const QString &text)
{
    logLine(marker + u' ' + tag + text);
}

// The same file in the same state. The status-change time is left out: a
// move to the trash or aside sets it.
bool isVersion(const std::optional<platform::FileVersion> &seen, const std::optional<platform::FileVersion> &checked)
{
    return seen && checked && seen->identity == checked->identity && seen->size == checked->size &&
           seen->modifiedNs == checked->modifiedNs;
}

} // namespace

bool extensionMatchesMediaType(MediaKind kind, const QString &path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0 || dot == name.size() - 1)
        return false;
    const QString extension = name.mid(dot + 1).toLower();
    if (PathNormalizer::sidecarExtensions().contains(extension))
        return false;
    const ExtensionClass type = PathNormalizer::classifyExtension(extension);
    switch (kind) {
    case MediaKind::video:
        return type == ExtensionClass::video;
    case MediaKind::audio:
        return type == ExtensionClass::audio;
    case MediaKind::image:
        return type == ExtensionClass::image;
    }
    return false;
}

bool isPathOnLocalVolume(const QString &path)
{
    const auto local = platform::volumeInfo().volumeIsLocal(path);
    return !local || *local;
}

ExternalizeResult externalizeOriginal(const QString &originalPath, const QString &candidatePath, qint64 expectedSize,
                                      MediaKind kind, bool allowDirectRemoval, const QString &tag,
                                      const ExternalizeSteps &steps)
{
    if (!platform::existsFollowingLinks(candidatePath)) {
        log(QStringLiteral("⚠️"), tag, QStringLiteral(" 외부 후보 없음: ") + candidatePath);
        return result(Kind::targetMissing);
    }
    if (!extensionMatchesMediaType(kind, candidatePath)) {
        log(QStringLiteral("⚠️"), tag, QStringLiteral(" 미디어 타입 비호환: ") + candidatePath);
        return result(Kind::incompatibleType);
    }
    if (platform::isSymbolicLink(originalPath)) {
        log(QStringLiteral("⚠️"), tag, QStringLiteral(" 원본이 이미 심링크: ") + originalPath);
        return result(Kind::notOriginal);
    }
    // The candidate must not be the original itself under another name: the
    // link would then point at the file that goes to the trash.
    if (const auto original = platform::entryIdentity(originalPath);
        original && original == platform::entryIdentity(candidatePath)) {
        log(QStringLiteral("⚠️"), tag,
            QStringLiteral(" 동일 파일 검증 실패(contentMismatch): ") + originalPath + QStringLiteral(" vs ") + candidatePath);
        return result(Kind::fingerprintMismatch);
    }
    if (lastPathComponent(originalPath).compare(lastPathComponent(candidatePath), Qt::CaseInsensitive) != 0) {
        log(QStringLiteral("⚠️"), tag,
            QStringLiteral(" 동일 파일 검증 실패(nameMismatch): ") + originalPath + QStringLiteral(" vs ") + candidatePath);
        return result(Kind::fingerprintMismatch);
    }
    if (expectedSize > 4096) {
        const auto attributes = platform::entryAttributes(candidatePath);
        if (!attributes || attributes->size != expectedSize) {
            log(QStringLiteral("⚠️"), tag, QStringLiteral(" 크기 불일치: expected=") + QString::number(expectedSize));
            return result(Kind::sizeMismatch);
        }
    }
    // What was checked: the version read before the fingerprints. Only that
    // version leaves the library; one saved over it meanwhile stays.
    const auto checked = platform::fileVersion(originalPath, false);
    // The candidate as it was compared: the link may lead only to that file.
    // Another program can put another file at its path (a rename over it)
    // while the original goes to the trash; the link would then lead to it.
    const auto candidateChecked = platform::fileVersion(candidatePath);
    const auto candidateUnchanged = [&] { return isVersion(platform::fileVersion(candidatePath), candidateChecked); };
    const auto mismatch = [&] {
        log(QStringLiteral("⚠️"), tag,
            QStringLiteral(" 동일 파일 검증 실패(contentMismatch): ") + originalPath + QStringLiteral(" vs ") + candidatePath);
        return result(Kind::fingerprintMismatch);
    };
    if (platform::existsFollowingLinks(originalPath)) {
        const auto ours = ContentFingerprintCalculator::fingerprint(originalPath);
        const auto theirs = ContentFingerprintCalculator::fingerprint(candidatePath);
        if (!ours || !theirs || ours->digest != theirs->digest || ours->size != theirs->size)
            return mismatch();
        if (!isVersion(platform::fileVersion(originalPath, false), checked) || !candidateUnchanged())
            return mismatch();
        if (steps.checked && !steps.checked(theirs->digest)) {
            ExternalizeResult out = result(Kind::trashFailed); // nothing changed
            out.error = platform::fileOperationError(EIO, originalPath, QStringLiteral("the step could not be recorded"));
            return out;
        }
    }

    // The original moves out of the way, and what moved is checked to be the
    // version that was compared: another program may have saved over it
    // since. A stranger goes back (a no-replace move) and nothing changed.
    std::optional<QString> trashed;
    bool removedDirectly = false;
    if (auto moved = platform::moveToTrash(originalPath)) {
        trashed = *moved;
        if (steps.trashed)
            steps.trashed(*trashed);
        if (checked && !isVersion(platform::fileVersion(*trashed, false), checked)) {
            if (auto back = platform::restoreFromTrash(*trashed, originalPath); !back) {
                ExternalizeResult out = result(Kind::restoreFailed);
                out.trashedPath = trashed;
                out.error = back.error();
                return out;
            }
            return mismatch();
        }
    } else if (!allowDirectRemoval) {
        log(QStringLiteral("⚠️"), tag,
            QStringLiteral(" 휴지통 이동 실패: ") + originalPath + QStringLiteral(" - ") + moved.error().description());
        ExternalizeResult out = result(Kind::trashFailed);
        out.error = moved.error();
        return out;
    } else {
        log(QStringLiteral("ℹ️"), tag, QStringLiteral(" 휴지통 미지원 — removeItem fallback: ") + originalPath);
        // Set aside first, so that what is removed for good is the entry
        // that was checked, never one that took the path meanwhile.
        const auto directFailure = [&](const platform::FileOperationError &error) {
            log(QStringLiteral("⚠️"), tag,
                QStringLiteral(" 직접 삭제 실패: ") + originalPath + QStringLiteral(" - ") + error.description());
            ExternalizeResult out = result(Kind::directDeleteFailed);
            out.error = error;
            return out;
        };
        const auto aside = platform::moveEntryAside(originalPath);
        if (!aside)
            return directFailure(aside.error());
        if ((checked && !isVersion(platform::fileVersion(*aside, false), checked)) || !candidateUnchanged()) {
            (void)platform::renameNoReplaceUnchecked(*aside, originalPath);
            return mismatch();
        }
        if (auto removed = platform::removeEntry(*aside); !removed) {
            (void)platform::renameNoReplaceUnchecked(*aside, originalPath);
            return directFailure(platform::fileOperationError(removed.error().code, originalPath));
        }
        removedDirectly = true;
    }

    // The link is made beside the original's place and read back there, then
    // renamed into the place without replacing: a file that appeared there
    // meanwhile is never overwritten, and the place never holds a wrong link.
    std::optional<platform::FileOperationError> failure;
    bool creationFailed = false;
    bool candidateChanged = false;
    const auto creationFailure = [&](const platform::FileOperationError &error) {
        log(QStringLiteral("⚠️"), tag,
            QStringLiteral(" 심링크 생성 실패: ") + originalPath + QStringLiteral(" -> ") + candidatePath +
                QStringLiteral(" - ") + error.description());
        failure = error;
        creationFailed = true;
    };
    if (auto beside = platform::createSymbolicLinkBeside(originalPath, candidatePath); !beside) {
        creationFailure(beside.error());
    } else {
        const auto destination = platform::symbolicLinkDestination(*beside);
        if (!destination) {
            failure = platform::fileOperationError(EIO, originalPath);
            log(QStringLiteral("❌"), tag,
                QStringLiteral(" 사후 검증 실패: destinationOfSymbolicLink 오류 - ") + failure->description());
        } else if (destination->normalized(QString::NormalizationForm_C) !=
                   candidatePath.normalized(QString::NormalizationForm_C)) {
            log(QStringLiteral("❌"), tag,
                QStringLiteral(" 사후 검증 실패: destination 미스매치 expected=") + candidatePath +
                    QStringLiteral(" actual=") + *destination);
            failure = platform::fileOperationError(EIO, originalPath, QStringLiteral("destination mismatch: ") + *destination);
        } else if (!candidateUnchanged()) {
            log(QStringLiteral("⚠️"), tag,
                QStringLiteral(" 동일 파일 검증 실패(candidateChanged): ") + originalPath + QStringLiteral(" vs ") +
                    candidatePath);
            failure = platform::fileOperationError(EIO, candidatePath, QStringLiteral("candidate changed"));
            candidateChanged = true;
        } else if (auto placed = platform::moveEntryNoReplace(*beside, originalPath); !placed) {
            creationFailure(placed.error());
        }
        if (failure)
            (void)platform::removeEntry(*beside);
    }
    if (!failure) {
        ExternalizeResult out = result(removedDirectly ? Kind::directlyDeleted : Kind::success, expectedSize);
        out.trashedPath = trashed;
        return out;
    }

    // Restore.
    if (removedDirectly) {
        if (creationFailed)
            log(QStringLiteral("❌"), tag, QStringLiteral(" 직접 삭제된 원본은 복원 불가"));
        ExternalizeResult out = result(Kind::restoreFailed);
        out.error = failure;
        return out;
    }
    if (auto restored = platform::restoreFromTrash(*trashed, originalPath); !restored) {
        if (creationFailed)
            log(QStringLiteral("❌"), tag,
                QStringLiteral(" 휴지통 복원 실패: ") + restored.error().description() + QStringLiteral(". trashed=") +
                    *trashed);
        ExternalizeResult out = result(Kind::restoreFailed);
        out.trashedPath = trashed;
        out.error = restored.error();
        return out;
    }
    if (creationFailed)
        log(QStringLiteral("ℹ️"), tag, QStringLiteral(" 휴지통에서 원본 복원 성공"));
    ExternalizeResult out = result(candidateChanged ? Kind::fingerprintMismatch : Kind::symlinkCreateFailed);
    out.restoredFromTrash = true;
    out.error = failure;
    return out;
}

FileJobOutcome ExternalizeResult::outcome() const
{
    if (kind == Kind::success || kind == Kind::directlyDeleted)
        return FileJobOutcome::succeeded;
    return restoredFromTrash ? FileJobOutcome::rolledBack : FileJobOutcome::failed;
}

FileJobErrorCode ExternalizeResult::errorCode() const
{
    switch (kind) {
    case Kind::trashFailed:
    case Kind::directDeleteFailed:
        return FileJobErrorCode::removeFailed;
    case Kind::success:
    case Kind::directlyDeleted:
    case Kind::symlinkCreateFailed:
    case Kind::restoreFailed:
        return FileJobErrorCode::linkFailed;
    case Kind::targetMissing:
        return FileJobErrorCode::sourceMissing;
    case Kind::incompatibleType:
    case Kind::sizeMismatch:
    case Kind::fingerprintMismatch:
    case Kind::notOriginal:
        return FileJobErrorCode::notVerified;
    }
    return FileJobErrorCode::linkFailed;
}

} // namespace rc
