#include "fileops/TransferError.h"

namespace rc {

QString TransferError::description() const
{
    switch (kind) {
    case Kind::noSymlinkTarget:
        return QStringLiteral("심볼릭 링크 타겟을 찾을 수 없습니다: ") + value;
    case Kind::originalNotFound:
        return QStringLiteral("원본 파일을 찾을 수 없습니다: ") + value;
    case Kind::symlinkUpdateFailed:
        return QStringLiteral("심볼릭 링크 업데이트 실패: ") + value;
    case Kind::symlinkUpdateFailedCopyPreserved:
        return QStringLiteral("심볼릭 링크 업데이트 실패: ") + value + QStringLiteral(" — 파일 사본이 보존되어 있습니다: ") +
               keptCopy;
    case Kind::sourceChangedDuringTransfer:
        return QStringLiteral("전송 중 원본이 변경되어 원본을 그대로 두었습니다: ") + value +
               QStringLiteral(" — 복사본: ") + keptCopy;
    }
    return value;
}

} // namespace rc
