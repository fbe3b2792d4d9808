#include "metadata/ExivImage.h"

#include "core/Log.h"
#include "platform/ProgramModule.h"

namespace rc {
namespace {

ExivImageEntry openModule()
{
    const auto entry = platform::programModuleEntry(QStringLiteral(RC_EXIV_MODULE_FILE),
                                                    QStringLiteral(RC_EXIV_MODULE_PATH), kExivImageEntry);
    if (!entry) {
        logLine(QStringLiteral("❌ [Metadata] Exiv2 모듈을 열 수 없음, 이미지는 QImageReader로만 읽음: ") + entry.error());
        return nullptr;
    }
    return reinterpret_cast<ExivImageEntry>(*entry);
}

} // namespace

ExivImage readExivImage(const QString &path)
{
    // Opened once, by the first reader of any thread.
    static const ExivImageEntry entry = openModule();
    ExivImage image;
    if (entry)
        entry(path, image);
    return image;
}

} // namespace rc
