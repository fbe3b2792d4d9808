#pragma once

#include <QString>

#include <expected>

namespace rc::platform {

// Why a file operation failed: the OS's errno and the entry it concerned.
// `reason` names refusals that are ours rather than the kernel's (the same
// file at both ends, a real file where a link was expected); the errno then
// is the nearest standard one.
struct FileOperationError {
    int code = 0;
    QString path;
    QString reason;
    // The source is no longer the version that was copied (saved over,
    // rewritten, gone): the step that would have replaced or removed it was
    // not taken.
    bool sourceChanged = false;

    bool isCancellation() const;
    bool isOtherVolume() const; // EXDEV: a rename cannot reach the destination
    bool alreadyExists() const; // EEXIST
    // "<reason or the OS's text> (errno N): <path>"
    QString description() const;
    // The reason alone, for the screen: ours, or the OS's text of the errno.
    QString reasonText() const;
};

FileOperationError fileOperationError(int code, const QString &path, const QString &reason = {});
// The same, ready to return from a function whose result is an expected.
std::unexpected<FileOperationError> operationFailure(int code, const QString &path, const QString &reason = {});
// ESTALE with `sourceChanged` set, about the source at `path`.
FileOperationError sourceChangedError(const QString &path);

} // namespace rc::platform
