#include "fileops/SymlinkTargetSwap.h"

#include "core/Log.h"
#include "core/PathNormalizer.h"
#include "platform/EntryIdentity.h"
#include "platform/SymbolicLink.h"
#include "platform/SymbolicLinkWriting.h"

#include <cerrno>

namespace rc {
namespace {

SymlinkSwapOutcome swapLink(const QString &linkPath, const std::optional<QString> &expectedTarget,
                            const QString &newTargetPath, const QString &tag)
{
    constexpr SymlinkSwapOutcome failed = SymlinkSwapOutcome::failed;
    if (!platform::existsFollowingLinks(newTargetPath)) {
        logLine(QStringLiteral("⚠️ ") + tag + QStringLiteral(" 새 타겟 없음: ") + newTargetPath);
        return failed;
    }
    if (!platform::entryExists(linkPath)) {
        logLine(QStringLiteral("⚠️ ") + tag + QStringLiteral(" 기존 링크 삭제 실패: ") + linkPath +
                QStringLiteral(" - ") + platform::fileOperationError(ENOENT, linkPath).description());
        return failed;
    }
    if (!platform::isSymbolicLink(linkPath)) {
        logLine(QStringLiteral("🛑 ") + tag +
                QStringLiteral(" 교체 위치에 심링크가 아닌 실제 파일 존재 — 원본 보호를 위해 중단: ") + linkPath);
        return failed;
    }
    const auto place = [&](const QString &written) {
        return resolveSymlinkDestinationPath(written, linkPath).normalized(QString::NormalizationForm_C);
    };
    // A link that already leads to the new place (a journaled run turns each
    // file's links as soon as its bytes are in place, before the run's
    // follow-up comes by) is where the caller wants it: nothing to turn, and
    // nothing another program did.
    if (expectedTarget) {
        const auto current = platform::symbolicLinkDestination(linkPath);
        if (current && (*current == newTargetPath || place(*current) == place(newTargetPath)))
            return SymlinkSwapOutcome::swapped;
    }
    // The text the caller found, or another spelling of the same place
    // ("/a/./b", another Unicode form): a link re-pointed elsewhere is not.
    const auto stillExpected = [&](const QString &text) {
        return text == *expectedTarget || place(text) == place(*expectedTarget);
    };
    auto replaced = expectedTarget ? platform::replaceSymbolicLinkHolding(linkPath, stillExpected, newTargetPath)
                                   : platform::replaceSymbolicLink(linkPath, newTargetPath);
    if (!replaced) {
        if (platform::isLinkChangedError(replaced.error())) {
            logLine(QStringLiteral("⚠️ ") + tag + QStringLiteral(" 다른 프로그램이 바꾼 링크 — 그대로 둠: ") + linkPath +
                    QStringLiteral(" -> ") + platform::symbolicLinkDestination(linkPath).value_or(QString()));
            return SymlinkSwapOutcome::changedMeanwhile;
        }
        if (replaced.error().reason == QStringLiteral("not a symbolic link")) {
            logLine(QStringLiteral("🛑 ") + tag +
                    QStringLiteral(" 교체 위치에 심링크가 아닌 실제 파일 존재 — 원본 보호를 위해 중단: ") + linkPath);
            return failed;
        }
        // The old link was never taken away: the replacement is one rename.
        logLine(QStringLiteral("⚠️ ") + tag + QStringLiteral(" 새 링크 생성 실패: ") + linkPath + QStringLiteral(" -> ") +
                newTargetPath + QStringLiteral(" - ") + replaced.error().description());
        const auto previous = platform::symbolicLinkDestination(linkPath);
        if (previous)
            logLine(QStringLiteral("ℹ️ ") + tag + QStringLiteral(" 원복 성공: ") + linkPath + QStringLiteral(" -> ") +
                    *previous);
        return failed;
    }
    return SymlinkSwapOutcome::swapped;
}

} // namespace

bool swapSymlinkTarget(const QString &linkPath, const QString &newTargetPath, const QString &tag)
{
    return swapLink(linkPath, std::nullopt, newTargetPath, tag) == SymlinkSwapOutcome::swapped;
}

SymlinkSwapOutcome swapSymlinkTargetIfUnchanged(const QString &linkPath, const QString &expectedTarget,
                                                const QString &newTargetPath, const QString &tag)
{
    return swapLink(linkPath, expectedTarget, newTargetPath, tag);
}

} // namespace rc
