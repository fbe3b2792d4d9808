#include "support/FakeVolumeInfo.h"

#include "platform/PathContainment.h"

#include <QDir>

namespace rc::test {

FakeVolumeInfo::FakeVolumeInfo(QString volumesFolder, QString internalDiskName)
    : m_volumesFolder(std::move(volumesFolder))
    , m_internalDiskName(std::move(internalDiskName))
{
}

FakeVolumeInfo::~FakeVolumeInfo()
{
    uninstall();
}

void FakeVolumeInfo::install()
{
    platform::setVolumeInfoForTesting(this);
    m_installed = true;
}

void FakeVolumeInfo::uninstall()
{
    if (!m_installed)
        return;
    if (&platform::volumeInfo() == this)
        platform::setVolumeInfoForTesting(nullptr);
    m_installed = false;
}

void FakeVolumeInfo::setVolume(const QString &root, const QString &name, bool isLocal)
{
    QMutexLocker lock(&m_mutex);
    Volume &v = m_volumes[QDir::cleanPath(root)];
    v.name = name;
    v.isLocal = isLocal;
}

void FakeVolumeInfo::setVolumeName(const QString &root, std::optional<QString> name)
{
    QMutexLocker lock(&m_mutex);
    m_volumes[QDir::cleanPath(root)].name = std::move(name);
}

void FakeVolumeInfo::setVolumeIsLocal(const QString &root, std::optional<bool> isLocal)
{
    QMutexLocker lock(&m_mutex);
    m_volumes[QDir::cleanPath(root)].isLocal = isLocal;
}

void FakeVolumeInfo::setMounted(const QString &root, bool mounted)
{
    QMutexLocker lock(&m_mutex);
    m_volumes[QDir::cleanPath(root)].mounted = mounted;
}

void FakeVolumeInfo::setFormatDescription(const QString &root, std::optional<QString> format)
{
    QMutexLocker lock(&m_mutex);
    m_volumes[QDir::cleanPath(root)].format = std::move(format);
}

void FakeVolumeInfo::setNetworkHost(const QString &root, std::optional<QString> host)
{
    QMutexLocker lock(&m_mutex);
    m_volumes[QDir::cleanPath(root)].host = std::move(host);
}

void FakeVolumeInfo::setFileSystemIdentity(const QString &root, std::optional<QString> identity)
{
    QMutexLocker lock(&m_mutex);
    m_volumes[QDir::cleanPath(root)].identity = std::move(identity);
}

void FakeVolumeInfo::setMountDevice(const QString &root, quint64 device)
{
    QMutexLocker lock(&m_mutex);
    m_volumes[QDir::cleanPath(root)].device = device;
}

std::optional<platform::MountPlace> FakeVolumeInfo::mountPlaceOf(const QString &path) const
{
    {
        QMutexLocker lock(&m_mutex);
        const QString clean = QDir::cleanPath(path);
        const QString *best = nullptr;
        for (auto it = m_volumes.cbegin(); it != m_volumes.cend(); ++it) {
            const bool holds = platform::isSameOrInside(clean, it.key());
            if (holds && it->device && it->mounted.value_or(true) && (!best || it.key().size() > best->size()))
                best = &it.key();
        }
        if (best)
            return platform::MountPlace{*best, *m_volumes.value(*best).device};
    }
    return VolumeInfoProvider::mountPlaceOf(path);
}

void FakeVolumeInfo::removeVolume(const QString &root)
{
    QMutexLocker lock(&m_mutex);
    m_volumes.remove(QDir::cleanPath(root));
}

void FakeVolumeInfo::setVolumesFolder(const QString &folder)
{
    QMutexLocker lock(&m_mutex);
    m_volumesFolder = folder;
}

void FakeVolumeInfo::setInternalDiskName(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    m_internalDiskName = name;
}

int FakeVolumeInfo::volumeNameQueries() const
{
    QMutexLocker lock(&m_mutex);
    return m_nameQueries;
}

int FakeVolumeInfo::volumeIsLocalQueries() const
{
    QMutexLocker lock(&m_mutex);
    return m_isLocalQueries;
}

const FakeVolumeInfo::Volume *FakeVolumeInfo::volumeFor(const QString &path) const
{
    const QString clean = QDir::cleanPath(path);
    const Volume *best = nullptr;
    qsizetype bestLength = -1;
    for (auto it = m_volumes.cbegin(); it != m_volumes.cend(); ++it) {
        const QString &root = it.key();
        const bool holds = clean == root || (root == u'/' ? clean.startsWith(u'/') : clean.startsWith(root + u'/'));
        if (holds && root.size() > bestLength) {
            best = &it.value();
            bestLength = root.size();
        }
    }
    return best;
}

std::optional<QString> FakeVolumeInfo::volumeName(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    ++m_nameQueries;
    const Volume *v = volumeFor(path);
    return v ? v->name : std::nullopt;
}

std::optional<bool> FakeVolumeInfo::volumeIsLocal(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    ++m_isLocalQueries;
    const Volume *v = volumeFor(path);
    return v ? v->isLocal : std::nullopt;
}

std::optional<QString> FakeVolumeInfo::formatDescription(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    const Volume *v = volumeFor(path);
    return v ? v->format : std::nullopt;
}

std::optional<QString> FakeVolumeInfo::networkHost(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    const Volume *v = volumeFor(path);
    return v ? v->host : std::nullopt;
}

std::optional<QString> FakeVolumeInfo::fileSystemIdentity(const QString &path) const
{
    QMutexLocker lock(&m_mutex);
    const Volume *v = volumeFor(path);
    return v ? v->identity : std::nullopt;
}

QString FakeVolumeInfo::volumesFolder() const
{
    QMutexLocker lock(&m_mutex);
    return m_volumesFolder;
}

QString FakeVolumeInfo::internalDiskName() const
{
    QMutexLocker lock(&m_mutex);
    return m_internalDiskName;
}

std::optional<QString> FakeVolumeInfo::internalDiskLabel() const
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_internalDiskLabel)
            return *m_internalDiskLabel;
    }
    // As the real provider: what "/" is named by is its label.
    const std::optional<QString> root = volumeName(QStringLiteral("/"));
    return root ? root : std::optional<QString>(internalDiskName());
}

void FakeVolumeInfo::setInternalDiskLabel(std::optional<QString> label)
{
    QMutexLocker locker(&m_mutex);
    m_internalDiskLabel = std::move(label);
}

bool FakeVolumeInfo::isVolumeMounted(const QString &root) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_volumes.constFind(QDir::cleanPath(root));
    if (it == m_volumes.cend())
        return false;
    return it->mounted.value_or(it->name.has_value());
}

} // namespace rc::test
