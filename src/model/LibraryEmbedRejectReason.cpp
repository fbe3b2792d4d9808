#include "model/LibraryEmbedRejectReason.h"

namespace rc {

QString rejectReasonMessageKey(LibraryEmbedRejectReason reason)
{
    switch (reason) {
    case LibraryEmbedRejectReason::notSymlink:
        return QStringLiteral("library_embed_reject_not_symlink");
    case LibraryEmbedRejectReason::noTarget:
        return QStringLiteral("library_embed_reject_no_target");
    case LibraryEmbedRejectReason::targetMissing:
        return QStringLiteral("library_embed_reject_target_missing");
    case LibraryEmbedRejectReason::notUnderOriginalMedia:
        return QStringLiteral("library_embed_reject_not_under_original_media");
    case LibraryEmbedRejectReason::targetAlreadyInsideLibrary:
        return QStringLiteral("library_embed_reject_target_inside_library");
    case LibraryEmbedRejectReason::alreadyQueued:
        return QStringLiteral("library_embed_reject_already_queued");
    case LibraryEmbedRejectReason::externalStorageUnsupported:
        return QStringLiteral("library_embed_external_unsupported");
    }
    return {};
}

} // namespace rc
