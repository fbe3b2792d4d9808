#include "linkstatus/KnownLocations.h"

#include "core/ParallelMap.h"
#include "crossindex/FileDuplicationView.h"
#include "relink/FixBrokenLoad.h"
#include "relink/CandidateSearch.h"
#include "relink/RelinkVolumes.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace rc {
namespace {

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

qint64 effectiveSize(const FCPMediaFile &file, const QHash<QUuid, qint64> &measured)
{
    const auto it = measured.constFind(file.id);
    return it != measured.cend() ? *it : file.sizeBytes;
}

} // namespace

std::optional<std::pair<QUuid, qint64>> symlinkTargetSize(const FCPMediaFile &link, const QHash<QUuid, qint64> &known,
                                                          const QSet<QString> &mountedRoots)
{
    const qint64 size = FixBrokenLoad::resolveExpectedSize(link, known, mountedRoots);
    if (size <= 0)
        return std::nullopt;
    return std::pair{link.id, size};
}

int linkTargetSizeWidth(int activeProcessors)
{
    return std::min(std::max(activeProcessors, 2), 8);
}

QHash<QUuid, qint64> resolveSymlinkSizes(const QList<FCPMediaFile> &links, const QHash<QUuid, qint64> &known,
                                         int width)
{
    const QSet<QString> roots = mountedVolumeRootPaths();
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(width, 1));
    const auto answers = parallelMapped(
        links, [&](const FCPMediaFile &link) { return symlinkTargetSize(link, known, roots); }, &pool);
    QHash<QUuid, qint64> sizes;
    sizes.reserve(links.size());
    for (const auto &answer : answers)
        if (answer)
            sizes.insert(answer->first, answer->second);
    return sizes;
}

QString sizeKey(const QString &name, qint64 size)
{
    return duplicationIdentityKey(name, size);
}

QString nameOnlyKey(const QString &name)
{
    return duplicationIdentityKey(name, 0);
}

QHash<QString, QList<FileLocation>> collectKnownLocations(
    const QList<FCPMediaFile> &files, const QHash<QUuid, qint64> &measuredSizes,
    const std::optional<QHash<QString, QList<FileLocation>>> &storedLocations, const FileDuplicationView *tracker)
{
    QHash<QString, QList<FileLocation>> known;
    known.reserve(files.size());
    const auto writeOnce = [&known](const QString &key, const QList<FileLocation> &locations) {
        if (!known.contains(key))
            known.insert(key, locations);
    };
    QList<const FCPMediaFile *> pending;
    for (const FCPMediaFile &file : files) {
        const qint64 size = effectiveSize(file, measuredSizes);
        if (storedLocations) {
            const auto stored = storedLocations->constFind(idText(file.id));
            if (stored != storedLocations->cend() && !stored->isEmpty()) {
                if (size >= 1)
                    writeOnce(sizeKey(file.name, size), *stored);
                writeOnce(nameOnlyKey(file.name), *stored);
                continue;
            }
        }
        pending.append(&file);
    }
    if (pending.isEmpty())
        return known;

    QList<FileIdentityEntry> bySize;
    QList<FileIdentityEntry> byName;
    for (const FCPMediaFile *file : std::as_const(pending)) {
        const qint64 size = effectiveSize(*file, measuredSizes);
        if (size >= 1)
            bySize.append(FileIdentityEntry{file->id, FileIdentity{file->name, size}, std::nullopt});
        byName.append(FileIdentityEntry{file->id, FileIdentity{file->name, 0}, std::nullopt});
    }
    const auto ask = [tracker](const QList<FileIdentityEntry> &requests) {
        return requests.isEmpty() || !tracker ? QHash<QString, QList<FileLocation>>{} : tracker->locationsForFiles(requests);
    };
    const QHash<QString, QList<FileLocation>> answersBySize = ask(bySize);
    const QHash<QString, QList<FileLocation>> answersByName = ask(byName);
    for (const FCPMediaFile *file : std::as_const(pending)) {
        const qint64 size = effectiveSize(*file, measuredSizes);
        const QString id = idText(file->id);
        if (size >= 1)
            writeOnce(sizeKey(file->name, size), answersBySize.value(id));
        writeOnce(nameOnlyKey(file->name), answersByName.value(id));
    }
    return known;
}

} // namespace rc
