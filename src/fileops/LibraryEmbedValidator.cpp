#include "fileops/LibraryEmbedValidator.h"

#include "core/Localizable.h"
#include "core/PathContainment.h"
#include "core/StandardizedPath.h"
#include "library/FCPLibrarySettings.h"
#include "platform/EntryIdentity.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace rc::LibraryEmbedValidator {

QString localizedMessage(RejectReason reason) { return localized(rejectReasonMessageKey(reason)); }

std::optional<QString> resolvedTargetURL(const FCPMediaFile &file)
{
    if (!file.symlinkTarget || file.symlinkTarget->isEmpty())
        return std::nullopt;
    const QString &target = *file.symlinkTarget;
    if (target.startsWith(u'/'))
        return standardizedPath(target);
    const qsizetype slash = file.url.lastIndexOf(u'/');
    const QString folder = slash <= 0 ? QStringLiteral("/") : file.url.left(slash);
    return standardizedPath(folder + u'/' + target);
}

bool isInOriginalMedia(const FCPMediaFile &file, const QString &libraryPath)
{
    const QStringList library = standardizedPath(libraryPath).split(u'/', Qt::SkipEmptyParts);
    const QStringList path = standardizedPath(file.url).split(u'/', Qt::SkipEmptyParts);
    if (library.size() >= path.size())
        return false;
    for (qsizetype i = 0; i < library.size(); ++i)
        if (library[i] != path[i])
            return false;
    for (qsizetype i = library.size(); i < path.size() - 1; ++i)
        if (path[i] == QStringLiteral("Original Media"))
            return true;
    return false;
}

QCoro::Task<bool> usesExternalMediaStorage(QString libraryPath)
{
    QFuture<bool> reading = QtConcurrent::run(
        [libraryPath] { return FCPLibraryAnalyzer::readLibrarySettings(libraryPath).mediaRoot.has_value(); });
    co_return co_await reading;
}

std::optional<RejectReason> rejectReason(const FCPMediaFile &file, const QString &libraryPath,
                                         const QSet<QUuid> &assignedIds)
{
    if (!file.isSymlink)
        return RejectReason::notSymlink;
    if (!file.symlinkTarget || file.symlinkTarget->isEmpty())
        return RejectReason::noTarget;
    const auto target = resolvedTargetURL(file);
    if (!target || !platform::existsFollowingLinks(*target))
        return RejectReason::targetMissing;
    if (!isInOriginalMedia(file, libraryPath))
        return RejectReason::notUnderOriginalMedia;
    // Compared as text: a sibling whose path begins with the library's
    // ("Lib.fcpbundle copy") is refused too, which errs on the safe side.
    if (target->startsWith(standardizedPath(libraryPath)))
        return RejectReason::targetAlreadyInsideLibrary;
    // A link (or a linked folder on its way) may lead into the library
    // while its text does not say so.
    const QString canonicalTarget = QFileInfo(*target).canonicalFilePath();
    const QString canonicalLibrary = QFileInfo(libraryPath).canonicalFilePath();
    if (!canonicalTarget.isEmpty() && !canonicalLibrary.isEmpty() && isSameOrInside(canonicalTarget, canonicalLibrary))
        return RejectReason::targetAlreadyInsideLibrary;
    if (assignedIds.contains(file.id))
        return RejectReason::alreadyQueued;
    return std::nullopt;
}

} // namespace rc::LibraryEmbedValidator
