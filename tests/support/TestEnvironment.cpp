#include "support/TestEnvironment.h"

#include "core/VolumePaths.h"
#include "support/TestFolderRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace rc::test {

TestEnvironment::TestEnvironment() : m_dir(QDir::tempPath() + QStringLiteral("/reelcask-XXXXXX"))
{
    // Removed by removeTestFolder: QTemporaryDir gives up on a folder the
    // test made unreadable and on names that are not UTF-8.
    m_dir.setAutoRemove(false);
    m_savedHome = qgetenv("HOME");
    QDir().mkpath(dataHome());
    QDir().mkpath(configHome());
    QDir().mkpath(volumesFolder());
    QDir().mkpath(root() + QStringLiteral("/home"));
    qputenv("HOME", (root() + QStringLiteral("/home")).toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_CACHE_HOME", (root() + QStringLiteral("/cache")).toUtf8());
    qputenv("REELCASK_VOLUMES_DIR", volumesFolder().toUtf8());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configHome());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configHome());
}

TestEnvironment::~TestEnvironment()
{
    qputenv("HOME", m_savedHome);
    if (m_dir.isValid())
        removeTestFolder(root());
}

QString TestEnvironment::dataHome() const
{
    return root() + QStringLiteral("/data");
}

QString TestEnvironment::storageFolder() const
{
    return dataHome() + QStringLiteral("/com.Quillmoor.reelcask");
}

QString TestEnvironment::configHome() const
{
    return root() + QStringLiteral("/config");
}

QString TestEnvironment::volumesFolder() const
{
    return root() + QStringLiteral("/Volumes");
}

QString TestEnvironment::makeVolume(const QString &name) const
{
    const QString path = volumesFolder() + u'/' + name;
    QDir().mkpath(path);
    return path;
}

QString TestEnvironment::writeFile(const QString &path, qint64 size, char fill)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    const QByteArray chunk(qMin<qint64>(size, 1 << 16), fill);
    qint64 left = size;
    while (left > 0) {
        const qint64 n = qMin<qint64>(left, chunk.size());
        file.write(chunk.constData(), n);
        left -= n;
    }
    return path;
}

void clearPathCachesNow()
{
    PathCacheQueue::shared().barrierAsync(clearPathCaches);
    PathCacheQueue::shared().drain();
}

} // namespace rc::test
