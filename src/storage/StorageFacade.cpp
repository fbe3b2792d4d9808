#include "storage/StorageFacade.h"

#include "core/Log.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace rc {
namespace {

QMutex &resetFlagLock()
{
    static QMutex lock;
    return lock;
}

bool g_factoryReset = false;

} // namespace

QString storageFolderPath()
{
    // Read each time: tests point XDG_DATA_HOME at a temporary folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/com.Quillmoor.reelcask");
}

QString cacheFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/com.Quillmoor.reelcask");
}

QString storageFileURL(const QString &fileName)
{
    return storageFolderPath() + u'/' + fileName;
}

std::expected<void, QString> ensureStorageDirectory()
{
    if (globalFactoryResetInProgress())
        return {};
    const QString folder = storageFolderPath();
    if (QDir().mkpath(folder) && QFileInfo(folder).isDir())
        return {};
    return std::unexpected(QStringLiteral("could not create the storage folder ") + folder);
}

bool globalFactoryResetInProgress()
{
    QMutexLocker lock(&resetFlagLock());
    return g_factoryReset;
}

void setGlobalFactoryResetInProgress()
{
    QMutexLocker lock(&resetFlagLock());
    g_factoryReset = true;
}

void resetGlobalFactoryResetFlagForTesting()
{
    QMutexLocker lock(&resetFlagLock());
    g_factoryReset = false;
}

int removeStaleStoreTemporaries()
{
    const QString folder = storageFolderPath();
    int removed = platform::removeStaleTemporaries(folder);
    // Only real folders: a link in the storage folder leads elsewhere.
    const QFileInfoList inside = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &entry : inside)
        if (!entry.isSymLink())
            removed += platform::removeStaleTemporaries(entry.absoluteFilePath());
    if (removed > 0)
        logLine(QStringLiteral("🧹 [Storage] 중단된 저장의 임시 파일 %1개 삭제").arg(removed));
    return removed;
}

} // namespace rc
