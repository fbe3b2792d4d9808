#pragma once

#include "model/LibraryEmbedRejectReason.h"

#include <QHash>
#include <QStringList>

namespace rc {

// How many files of one drop on the embed queue were refused, per reason,
// and which; only reasons that occurred are keys.
struct LibraryEmbedRejectSummary {
    QHash<LibraryEmbedRejectReason, qint64> counts;
    QHash<LibraryEmbedRejectReason, QStringList> names; // in the drop's order

    qint64 totalCount() const
    {
        qint64 total = 0;
        for (qint64 n : counts)
            total += n;
        return total;
    }

    // The queue section shows totalCount() with this key.
    static QString countTextKey() { return QStringLiteral("library_embed_rejected_count %lld"); }
};

} // namespace rc
