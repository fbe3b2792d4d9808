#include "platform/FileOperationError.h"

#include <cerrno>
#include <cstring>

namespace rc::platform {

bool FileOperationError::isCancellation() const { return code == ECANCELED; }
bool FileOperationError::isOtherVolume() const { return code == EXDEV; }
bool FileOperationError::alreadyExists() const { return code == EEXIST; }

QString FileOperationError::reasonText() const
{
    return reason.isEmpty() ? QString::fromLocal8Bit(std::strerror(code)) : reason;
}

QString FileOperationError::description() const
{
    QString text = reasonText() + QStringLiteral(" (errno %1)").arg(code);
    if (!path.isEmpty())
        text += QStringLiteral(": ") + path;
    return text;
}

FileOperationError fileOperationError(int code, const QString &path, const QString &reason)
{
    return FileOperationError{code != 0 ? code : EIO, path, reason};
}

FileOperationError sourceChangedError(const QString &path)
{
    FileOperationError error{ESTALE, path, QStringLiteral("changed during the transfer")};
    error.sourceChanged = true;
    return error;
}

std::unexpected<FileOperationError> operationFailure(int code, const QString &path, const QString &reason)
{
    return std::unexpected(fileOperationError(code, path, reason));
}

} // namespace rc::platform
