#include "fileops/FileCopyEngine.h"

#include "core/Log.h"
#include "platform/EntryIdentity.h"
#include "platform/EntryMove.h"
#include "platform/EntryRemoval.h"
#include "platform/SafeFileCopy.h"

#include <cerrno>

namespace rc {
namespace {

FileError removalError(const platform::RemovalFailure &failure)
{
    return platform::fileOperationError(failure.code, failure.path);
}

void storeFinalSize(const QString &path, ByteProgressBox *box)
{
    if (!box)
        return;
    const auto attributes = platform::entryAttributes(path);
    box->setBytes(attributes ? attributes->size : 0);
}

} // namespace

std::expected<PendingCopy, FileError> startCopyWithProgress(const QString &source, const QString &destination,
                                                            bool replaceExisting, const CancellationToken &cancel,
                                                            ByteProgressBox *box, const HeldFolderPtr &folder)
{
    platform::FileCopyOptions options;
    options.folder = folder;
    options.replaceExisting = replaceExisting;
    options.isCancelled = [cancel] { return cancel.isCancelled(); };
    if (box)
        options.onBytesCopied = [box](qint64 bytes) { box->setBytes(bytes); };
    return platform::startFileCopy(source, destination, options);
}

FileResult placeCopy(PendingCopy &copy, bool replaceExisting, const CancellationToken &cancel, ByteProgressBox *box)
{
    if (auto placed = copy.place(replaceExisting, [cancel] { return cancel.isCancelled(); }); !placed)
        return placed;
    storeFinalSize(copy.destination(), box);
    return {};
}

FileResult copyFileWithProgress(const QString &source, const QString &destination, bool replaceExisting,
                                const CancellationToken &cancel, ByteProgressBox *box,
                                platform::FileVersion *copiedVersion, const HeldFolderPtr &folder)
{
    auto pending = startCopyWithProgress(source, destination, replaceExisting, cancel, box, folder);
    if (!pending)
        return std::unexpected(pending.error());
    if (copiedVersion)
        *copiedVersion = pending->sourceVersion();
    return placeCopy(*pending, replaceExisting, cancel, box);
}

FileResult finishMoveByCopy(PendingCopy &copy, const QString &source, const CancellationToken &cancel,
                            ByteProgressBox *box)
{
    if (auto placed = placeCopy(copy, false, cancel, box); !placed)
        return placed;
    // Another program may have saved over the source, or written into it,
    // while its bytes were copied: that version exists nowhere else.
    if (platform::fileVersion(source, false) != copy.sourceVersion())
        return std::unexpected(platform::sourceChangedError(source));
    if (auto removed = platform::removeEntry(source); !removed)
        return std::unexpected(removalError(removed.error()));
    return {};
}

FileResult moveFileWithProgress(const QString &source, const QString &destination, const CancellationToken &cancel,
                                ByteProgressBox *box, const HeldFolderPtr &folder)
{
    const std::optional<QString> name = folder ? folder->nameOf(destination) : std::nullopt;
    if (folder && !name)
        return std::unexpected(platform::fileOperationError(EINVAL, destination, QStringLiteral("not in the held folder")));
    // Without following a link at the destination: one standing there, even
    // leading nowhere, holds the name.
    if (name ? platform::entryExistsIn(*folder, *name) : platform::entryExists(destination))
        return std::unexpected(platform::fileOperationError(EEXIST, destination));
    auto moved = name ? platform::moveEntryIntoNoReplace(source, *folder, *name)
                      : platform::moveEntryNoReplace(source, destination);
    if (moved) {
        storeFinalSize(destination, box);
        return {};
    }
    if (!moved.error().isOtherVolume())
        return moved;
    auto pending = startCopyWithProgress(source, destination, false, cancel, box, folder);
    if (!pending)
        return std::unexpected(pending.error());
    return finishMoveByCopy(*pending, source, cancel, box);
}

FileResult moveItem(const QString &source, const QString &destination, const QString &tag)
{
    auto moved = platform::moveEntryNoReplace(source, destination);
    if (moved || !moved.error().isOtherVolume())
        return moved;
    logLine(QStringLiteral("⚠️ ") + tag + QStringLiteral(" moveItem EXDEV → copy+delete fallback: ") +
            source.mid(source.lastIndexOf(u'/') + 1));
    if (auto copied = copyFileWithProgress(source, destination, false, CancellationToken::none(), nullptr); !copied)
        return copied;
    if (auto removed = platform::removeEntry(source); !removed)
        return std::unexpected(removalError(removed.error()));
    return {};
}

bool isSameVolume(const QString &a, const QString &b) { return platform::isSameVolume(a, b); }

} // namespace rc
