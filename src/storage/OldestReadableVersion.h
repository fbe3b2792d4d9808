#pragma once

#include <QString>

#include <optional>

namespace rc {

// The check a store puts on its "version" member (core/JsonMember.h,
// refusing): a record older than `oldest` is refused with the version
// message, "저장소 버전 불일치: 2 < 3"; any later version is read.
struct OldestReadableVersion {
    qint64 oldest = 0;

    std::optional<QString> operator()(qint64 version) const
    {
        if (version >= oldest)
            return std::nullopt;
        return QStringLiteral("저장소 버전 불일치: %1 < %2").arg(version).arg(oldest);
    }
};

} // namespace rc
