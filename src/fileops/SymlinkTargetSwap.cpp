#include "fileops/SymlinkTargetSwap.h"

#include "core/Log.h"
#include "platform/EntryIdentity.h"
#include "platform/SymbolicLink.h"
#include "platform/SymbolicLinkWriting.h"

#include <cerrno>

namespace rc::StorageFacade {

bool swapSymlinkTarget(const QString &linkPath, const QString &newTargetPath, const QString &tag)
{
    if (!platform::existsFollowingLinks(newTargetPath)) {
        logLine(QStringLiteral("⚠️ ") + tag + QStringLiteral(" 새 타겟 없음: ") + newTargetPath);
        return false;
    }
    if (!platform::entryExists(linkPath)) {
        logLine(QStringLiteral("⚠️ ") + tag + QStringLiteral(" 기존 링크 삭제 실패: ") + linkPath +
                QStringLiteral(" - ") + platform::fileOperationError(ENOENT, linkPath).description());
        return false;
    }
    if (!platform::isSymbolicLink(linkPath)) {
        logLine(QStringLiteral("🛑 ") + tag +
                QStringLiteral(" 교체 위치에 심링크가 아닌 실제 파일 존재 — 원본 보호를 위해 중단: ") + linkPath);
        return false;
    }
    if (auto replaced = platform::replaceSymbolicLink(linkPath, newTargetPath); !replaced) {
        if (replaced.error().reason == QStringLiteral("not a symbolic link")) {
            logLine(QStringLiteral("🛑 ") + tag +
                    QStringLiteral(" 교체 위치에 심링크가 아닌 실제 파일 존재 — 원본 보호를 위해 중단: ") + linkPath);
            return false;
        }
        // The old link was never taken away: the replacement is one rename.
        logLine(QStringLiteral("⚠️ ") + tag + QStringLiteral(" 새 링크 생성 실패: ") + linkPath + QStringLiteral(" -> ") +
                newTargetPath + QStringLiteral(" - ") + replaced.error().description());
        const auto previous = platform::symbolicLinkDestination(linkPath);
        if (previous)
            logLine(QStringLiteral("ℹ️ ") + tag + QStringLiteral(" 원복 성공: ") + linkPath + QStringLiteral(" -> ") +
                    *previous);
        return false;
    }
    return true;
}

} // namespace rc::StorageFacade
