#include "storage/LibrarySnapshotFile.h"

#include "core/Log.h"
#include "core/StoreFile.h"
#include "storage/StorageFacade.h"

#include <QDir>

#include <expected>

namespace rc {

bool prepareSnapshotFolder(const QString &folder, const QString &failurePrefix)
{
    if (std::expected<void, QString> made = ensureStorageDirectory(); !made) {
        logLine(failurePrefix + made.error());
        return false;
    }
    // A failure to make the folder shows as the first write's failure.
    QDir().mkpath(folder);
    return true;
}

bool writeSnapshotFile(const QString &path, const QByteArray &bytes, const QString &failurePrefix)
{
    if (std::expected<void, QString> written = writeFileAtomically(path, bytes); !written) {
        logLine(failurePrefix + written.error());
        return false;
    }
    return true;
}

} // namespace rc
