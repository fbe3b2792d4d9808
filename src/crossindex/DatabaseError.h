#pragma once

#include <QString>

namespace rc {

// A failed statement of the cross-library database, with SQLite's own message
// for the connection at the moment of the failure.
struct DatabaseError {
    enum class Kind { prepareFailed, executionFailed, closeFailed, unknown };
    Kind kind = Kind::unknown;
    QString message;
    // SQLite's primary result code of the failure (SQLITE_CORRUPT, ...), 0
    // when none was given.
    int sqliteCode = 0;

    // The file is damaged or no database at all (SQLITE_CORRUPT, SQLITE_NOTADB).
    bool isDamage() const;

    // The user-facing text ("쿼리 실행 실패: ..." and so on).
    QString description() const;
};

} // namespace rc
