#pragma once

#include "platform/VolumeInfo.h"

namespace rc::platform {

class LinuxVolumeInfo final : public VolumeInfoProvider
{
public:
    LinuxVolumeInfo();
    std::optional<QString> volumeName(const QString &path) const override;
    std::optional<bool> volumeIsLocal(const QString &path) const override;
    QString volumesFolder() const override { return m_volumesFolder; }
    QString internalDiskName() const override;

private:
    QString m_volumesFolder;
};

} // namespace rc::platform
