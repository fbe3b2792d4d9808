#include "platform/VolumeInfo.h"

#include <QFileInfo>

namespace rc::platform {

bool VolumeInfoProvider::isVolumeMounted(const QString &root) const
{
    return QFileInfo::exists(root);
}

} // namespace rc::platform
