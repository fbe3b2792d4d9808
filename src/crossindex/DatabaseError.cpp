#include "crossindex/DatabaseError.h"

#include <sqlite3.h>

namespace rc {

bool DatabaseError::isDamage() const
{
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

QString DatabaseError::description() const
{
    switch (kind) {
    case Kind::prepareFailed:
        return QStringLiteral("쿼리 준비 실패: ") + message;
    case Kind::executionFailed:
        return QStringLiteral("쿼리 실행 실패: ") + message;
    case Kind::closeFailed:
        return QStringLiteral("데이터베이스 닫기 실패");
    case Kind::unknown:
        break;
    }
    return QStringLiteral("알 수 없는 오류");
}

} // namespace rc
