#include "platform/ProgramModule.h"

#include "platform/PathContainment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace rc::platform {

QStringList programModuleCandidates(const QString &fileName, const QString &builtAt, const QString &programFolder,
                                    const QString &moduleFolder, const QString &buildTree)
{
    const QString program = QDir::cleanPath(programFolder);
    QStringList candidates{program + QLatin1Char('/') + fileName};
    if (!moduleFolder.isEmpty())
        candidates.append(QDir::cleanPath(program + QLatin1Char('/') + moduleFolder + QLatin1Char('/') + fileName));
    if (!builtAt.isEmpty() && !buildTree.isEmpty() && isSameOrInside(program, QDir::cleanPath(buildTree)))
        candidates.append(builtAt);
    candidates.removeDuplicates();
    return candidates;
}

std::expected<void *, QString> programModuleEntry(const QString &fileName, const QString &builtAt,
                                                  const char *entry)
{
    const QStringList candidates =
        programModuleCandidates(fileName, builtAt, QCoreApplication::applicationDirPath(),
                                QStringLiteral(RC_MODULE_FOLDER_FROM_PROGRAM), QStringLiteral(RC_BUILD_TREE));
    QString path;
    for (const QString &candidate : candidates)
        if (path.isEmpty() && QFileInfo::exists(candidate))
            path = candidate;
    // A missing file is said as such: QLibrary would try other names of it
    // (a "lib" prefix, a subfolder per processor) and report the last.
    if (path.isEmpty())
        return std::unexpected(QStringLiteral("%1 is not at %2").arg(fileName, candidates.join(QStringLiteral(", "))));
    QLibrary module(path);
    if (!module.load())
        return std::unexpected(module.errorString());
    if (void *found = reinterpret_cast<void *>(module.resolve(entry)))
        return found;
    // Qt says "Unknown error" here.
    return std::unexpected(QStringLiteral("%1 has no entry point %2").arg(module.fileName(), QLatin1String(entry)));
}

} // namespace rc::platform
