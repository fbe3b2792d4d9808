#pragma once

#include <QHash>
#include <QString>

namespace rc {

// Why a media file dropped on the library embed queue is refused. The embed
// validator (file operations layer) names this as its RejectReason; it lives
// here because the queue's reject summary, a model record, counts by it.
enum class LibraryEmbedRejectReason {
    notSymlink,
    noTarget,
    targetMissing,
    notUnderOriginalMedia,
    targetAlreadyInsideLibrary,
    alreadyQueued,
    externalStorageUnsupported,
};

inline size_t qHash(LibraryEmbedRejectReason reason, size_t seed = 0) noexcept
{
    return ::qHash(int(reason), seed);
}

// The catalog key of the reason's message.
QString rejectReasonMessageKey(LibraryEmbedRejectReason reason);

} // namespace rc
