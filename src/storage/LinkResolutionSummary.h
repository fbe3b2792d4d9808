#pragma once

#include "core/JsonDecoded.h"

namespace rc {

// How many of a library's links ended in each resolution state, from one
// resolution of all of them.
struct LinkResolutionSummary {
    qint64 healthyCount = 0;
    qint64 unmountedCount = 0;
    qint64 missingCount = 0;
    qint64 incompatibleCount = 0;
    qint64 ambiguousCount = 0;

    bool operator==(const LinkResolutionSummary &) const = default;

    QJsonValue toJson() const;
    static json::Decoded<LinkResolutionSummary> fromJson(const QJsonValue &value, const QString &path);
    // The same form without a tree (the large store files); `out` is a
    // default-built record.
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, LinkResolutionSummary &out);
};

} // namespace rc
