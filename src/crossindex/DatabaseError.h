#pragma once

#include <QString>

namespace rc {

// A failed statement of the cross-library database, with SQLite's own message
// for the connection at the moment of the failure.
struct DatabaseError {
    enum class Kind { prepareFailed, executionFailed, closeFailed, unknown };
    Kind kind = Kind::unknown;
    QString message;

    // The user-facing text ("쿼리 실행 실패: ..." and so on).
    QString description() const;
};

} // namespace rc
