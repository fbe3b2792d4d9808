#include "platform/ProgramModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace rc::platform {

std::expected<void *, QString> programModuleEntry(const QString &fileName, const QString &builtAt,
                                                  const char *entry)
{
    const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + fileName;
    const QString path = QFileInfo::exists(beside) ? beside : builtAt;
    // A missing file is said as such: QLibrary would try other names of it
    // (a "lib" prefix, a subfolder per processor) and report the last.
    if (!QFileInfo::exists(path))
        return std::unexpected(QStringLiteral("%1 is neither beside the program (%2) nor at %3")
                                   .arg(fileName, beside, builtAt));
    QLibrary module(path);
    if (!module.load())
        return std::unexpected(module.errorString());
    if (void *found = reinterpret_cast<void *>(module.resolve(entry)))
        return found;
    // Qt says "Unknown error" here.
    return std::unexpected(QStringLiteral("%1 has no entry point %2").arg(module.fileName(), QLatin1String(entry)));
}

} // namespace rc::platform
