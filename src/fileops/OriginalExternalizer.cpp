#include "fileops/OriginalExternalizer.h"

#include "core/Log.h"
#include "core/PathNormalizer.h"
#include "model/ContentFingerprint.h"
#include "platform/EntryIdentity.h"
#include "platform/EntryRemoval.h"
#include "platform/SymbolicLink.h"
#include "platform/SymbolicLinkWriting.h"
#include "platform/Trash.h"
#include "platform/VolumeInfo.h"

#include <QFileInfo>

#include <cerrno>

namespace rc::StorageFacade {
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

QString nameOf(const QString &path) { return path.mid(path.lastIndexOf(u'/') + 1); }

} // namespace

bool extensionMatchesMediaType(MediaKind kind, const QString &path)
{
    const QString name = nameOf(path);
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
                                      MediaKind kind, bool allowDirectRemoval, const QString &tag)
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
    if (nameOf(originalPath).compare(nameOf(candidatePath), Qt::CaseInsensitive) != 0) {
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
    if (platform::existsFollowingLinks(originalPath)) {
        const auto ours = ContentFingerprintCalculator::fingerprint(originalPath);
        const auto theirs = ContentFingerprintCalculator::fingerprint(candidatePath);
        if (!ours || !theirs || ours->digest != theirs->digest || ours->size != theirs->size) {
            log(QStringLiteral("⚠️"), tag,
                QStringLiteral(" 동일 파일 검증 실패(contentMismatch): ") + originalPath + QStringLiteral(" vs ") +
                    candidatePath);
            return result(Kind::fingerprintMismatch);
        }
    }

    // The original moves out of the way.
    std::optional<QString> trashed;
    bool removedDirectly = false;
    if (auto moved = platform::moveToTrash(originalPath)) {
        trashed = *moved;
    } else if (!allowDirectRemoval) {
        log(QStringLiteral("⚠️"), tag,
            QStringLiteral(" 휴지통 이동 실패: ") + originalPath + QStringLiteral(" - ") + moved.error().description());
        ExternalizeResult out = result(Kind::trashFailed);
        out.error = moved.error();
        return out;
    } else {
        log(QStringLiteral("ℹ️"), tag, QStringLiteral(" 휴지통 미지원 — removeItem fallback: ") + originalPath);
        if (auto removed = platform::removeEntry(originalPath); !removed) {
            const auto error = platform::fileOperationError(removed.error().code, removed.error().path);
            log(QStringLiteral("⚠️"), tag,
                QStringLiteral(" 직접 삭제 실패: ") + originalPath + QStringLiteral(" - ") + error.description());
            ExternalizeResult out = result(Kind::directDeleteFailed);
            out.error = error;
            return out;
        }
        removedDirectly = true;
    }

    // The link, then reading it back.
    std::optional<platform::FileOperationError> failure;
    bool creationFailed = false;
    if (auto linked = platform::createSymbolicLink(originalPath, candidatePath); !linked) {
        log(QStringLiteral("⚠️"), tag,
            QStringLiteral(" 심링크 생성 실패: ") + originalPath + QStringLiteral(" -> ") + candidatePath +
                QStringLiteral(" - ") + linked.error().description());
        failure = linked.error();
        creationFailed = true;
    } else {
        const auto destination = platform::symbolicLinkDestination(originalPath);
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
        }
        if (failure)
            (void)platform::removeEntry(originalPath);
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
    ExternalizeResult out = result(Kind::symlinkCreateFailed);
    out.restoredFromTrash = true;
    out.error = failure;
    return out;
}

} // namespace rc::StorageFacade
