#pragma once

#include "platform/VolumeInfo.h"

#include <QHash>
#include <QMutex>

namespace rc::test {

// A volume provider whose answers the test sets per volume root. A path is
// answered by the longest set root that is the path or holds it ("/" holds
// every absolute path); the file system is never asked. A root with a name
// counts as mounted unless the test says otherwise; a root never set does not.
//
//   FakeVolumeInfo volumes;                 // volumes folder "/Volumes"
//   volumes.setVolume("/Volumes/NAS", "NAS", false);
//   volumes.install();                      // until destroyed or uninstall()
class FakeVolumeInfo final : public platform::VolumeInfoProvider
{
public:
    explicit FakeVolumeInfo(QString volumesFolder = QStringLiteral("/Volumes"),
                            QString internalDiskName = QStringLiteral("Macintosh HD"));
    ~FakeVolumeInfo() override;
    FakeVolumeInfo(const FakeVolumeInfo &) = delete;
    FakeVolumeInfo &operator=(const FakeVolumeInfo &) = delete;

    void install();
    void uninstall();

    void setVolume(const QString &root, const QString &name, bool isLocal = true);
    // Nothing makes the query fail for paths of that root.
    void setVolumeName(const QString &root, std::optional<QString> name);
    void setVolumeIsLocal(const QString &root, std::optional<bool> isLocal);
    void setMounted(const QString &root, bool mounted);
    void setFormatDescription(const QString &root, std::optional<QString> format);
    void setNetworkHost(const QString &root, std::optional<QString> host);
    void setFileSystemIdentity(const QString &root, std::optional<QString> identity);
    void removeVolume(const QString &root);
    void setVolumesFolder(const QString &folder);
    void setInternalDiskName(const QString &name);

    // How often each question was asked (cache tests: once per root).
    int volumeNameQueries() const;
    int volumeIsLocalQueries() const;

    std::optional<QString> volumeName(const QString &path) const override;
    std::optional<bool> volumeIsLocal(const QString &path) const override;
    QString volumesFolder() const override;
    QString internalDiskName() const override;
    // The name "/" is given (else the internal disk's name) unless the test
    // set another label, or none.
    std::optional<QString> internalDiskLabel() const override;
    void setInternalDiskLabel(std::optional<QString> label);
    bool isVolumeMounted(const QString &root) const override;
    std::optional<QString> formatDescription(const QString &path) const override;
    std::optional<QString> networkHost(const QString &path) const override;
    std::optional<QString> fileSystemIdentity(const QString &path) const override;
    // A mount of its own at `root` on `device` while it is mounted (see
    // setMounted); elsewhere, and once unmounted, the disk's own answer.
    void setMountDevice(const QString &root, quint64 device);
    std::optional<platform::MountPlace> mountPlaceOf(const QString &path) const override;

private:
    struct Volume {
        std::optional<QString> name;
        std::optional<bool> isLocal;
        std::optional<bool> mounted;
        std::optional<QString> format;
        std::optional<QString> host;
        std::optional<QString> identity;
        std::optional<quint64> device;
    };
    // The entry answering for `path`, or nullptr. Call under m_mutex.
    const Volume *volumeFor(const QString &path) const;

    mutable QMutex m_mutex;
    QHash<QString, Volume> m_volumes;
    QString m_volumesFolder;
    QString m_internalDiskName;
    std::optional<std::optional<QString>> m_internalDiskLabel; // unset: the name
    mutable int m_nameQueries = 0;
    mutable int m_isLocalQueries = 0;
    bool m_installed = false;
};

} // namespace rc::test
