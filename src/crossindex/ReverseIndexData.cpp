#include "crossindex/ReverseIndexData.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace rc {

qsizetype ReverseIndexData::referenceCount() const
{
    qsizetype count = 0;
    for (const auto &list : m_primary)
        count += list.size();
    return count;
}

void ReverseIndexData::append(MediaSourceReferenceIndex &index, const QList<ReferencePair> &pairs)
{
    for (const ReferencePair &pair : pairs)
        index[pair.first].append(pair.second);
}

void ReverseIndexData::dropLibrary(MediaSourceReferenceIndex &index, const QList<ReferencePair> &keys,
                                   const QString &libraryPath, QSet<QString> *keySet)
{
    for (const ReferencePair &pair : keys) {
        auto it = index.find(pair.first);
        if (it == index.end())
            continue; // a key the library listed twice, already handled
        it->removeIf([&](const MediaSourceReference &ref) { return ref.libraryPath == libraryPath; });
        if (it->isEmpty()) {
            index.erase(it);
            if (keySet)
                keySet->remove(pair.first);
        }
    }
}

void ReverseIndexData::removeLibrary(const QString &libraryPath)
{
    replaceLibraryKeys(libraryPath, nullptr);
    m_libraries.remove(libraryPath);
}

void ReverseIndexData::replaceLibrary(const LibraryContribution &c)
{
    replaceLibraryKeys(c.libraryPath, &c);
    m_libraries.insert(c.libraryPath, c.files);
}

void ReverseIndexData::replaceLibraryKeys(const QString &libraryPath, const LibraryContribution *added)
{
    const OwnKeys old = m_ownKeys.take(libraryPath);
    if (added)
        m_ownKeys.insert(libraryPath, OwnKeys{added->pathPairs, added->volumeKeyPairs, added->nameSizePairs});
    // The three dictionaries share nothing: each is changed on its own
    // thread, so one library's update costs the slowest of them rather than
    // their sum (a look-up in a dictionary of a million keys is a cache miss
    // each). A task the pool has not started yet runs in the waiting thread.
    const auto primary = [&] {
        dropLibrary(m_primary, old.primary, libraryPath, nullptr);
        if (added)
            append(m_primary, added->pathPairs);
    };
    const auto nameSize = [&] {
        dropLibrary(m_nameSize, old.nameSize, libraryPath, &m_nameSizeKeys);
        if (added)
            for (const ReferencePair &pair : added->nameSizePairs) {
                QList<MediaSourceReference> &list = m_nameSize[pair.first];
                if (list.isEmpty())
                    m_nameSizeKeys.insert(pair.first); // only a key no library had
                list.append(pair.second);
            }
    };
    QFuture<void> primaryDone = QtConcurrent::run(primary);
    QFuture<void> nameSizeDone = QtConcurrent::run(nameSize);
    dropLibrary(m_stable, old.stable, libraryPath, nullptr);
    if (added)
        append(m_stable, added->volumeKeyPairs);
    nameSizeDone.waitForFinished();
    primaryDone.waitForFinished();
}

ReverseIndexData ReverseIndexData::fromContributions(const QList<LibraryContribution> &libraries)
{
    ReverseIndexData data;
    qsizetype paths = 0, names = 0;
    for (const LibraryContribution &c : libraries) {
        paths += c.pathPairs.size();
        names += c.nameSizePairs.size();
        data.m_ownKeys.insert(c.libraryPath, OwnKeys{c.pathPairs, c.volumeKeyPairs, c.nameSizePairs});
        data.m_libraries.insert(c.libraryPath, c.files);
    }
    const auto fill = [&libraries](MediaSourceReferenceIndex *index, QList<ReferencePair> LibraryContribution::*list,
                                   qsizetype expected) {
        index->reserve(expected);
        for (const LibraryContribution &c : libraries)
            append(*index, c.*list);
    };
    QFuture<void> primary = QtConcurrent::run(fill, &data.m_primary, &LibraryContribution::pathPairs, paths);
    QFuture<void> nameSize = QtConcurrent::run(fill, &data.m_nameSize, &LibraryContribution::nameSizePairs, names);
    fill(&data.m_stable, &LibraryContribution::volumeKeyPairs, 0);
    nameSize.waitForFinished();
    data.m_nameSizeKeys.reserve(data.m_nameSize.size());
    for (auto it = data.m_nameSize.keyBegin(); it != data.m_nameSize.keyEnd(); ++it)
        data.m_nameSizeKeys.insert(*it);
    primary.waitForFinished();
    return data;
}

void ReverseIndexData::addStableKey(const QString &volumeKey, const QList<MediaSourceReference> &references)
{
    m_stable.insert(volumeKey, references);
    QSet<QString> seen;
    for (const MediaSourceReference &ref : references) {
        if (seen.contains(ref.libraryPath))
            continue;
        seen.insert(ref.libraryPath);
        m_ownKeys[ref.libraryPath].stable.append({volumeKey, ref});
    }
}

ReverseIndexData ReverseIndexData::fromSaved(MediaSourceReferenceIndex primary, MediaSourceReferenceIndex stable,
                                             const QList<LibraryContribution> &libraries)
{
    ReverseIndexData data;
    data.m_primary = std::move(primary);
    data.m_stable = std::move(stable);
    qsizetype names = 0;
    for (const LibraryContribution &c : libraries) {
        names += c.nameSizePairs.size();
        data.m_libraries.insert(c.libraryPath, c.files);
    }
    // The name-size dictionary shares nothing with the other two: filled on
    // its own thread while the keys are sorted out.
    const auto fillNameSize = [&data, &libraries, names] {
        data.m_nameSize.reserve(names);
        data.m_nameSizeKeys.reserve(names);
        for (const LibraryContribution &c : libraries) {
            append(data.m_nameSize, c.nameSizePairs);
            for (const ReferencePair &pair : c.nameSizePairs)
                data.m_nameSizeKeys.insert(pair.first);
        }
    };
    QFuture<void> nameSize = QtConcurrent::run(fillNameSize);
    // Which keys belong to which library, so later updates stay per library.
    // The list of the library last seen is looked up again only when another
    // library comes: a large library's keys mostly follow one another (a
    // lookup hashes the whole library path, which costs more than comparing
    // it).
    const auto collect = [&data](const MediaSourceReferenceIndex &index, QList<ReferencePair> OwnKeys::*list) {
        QString current;
        QList<ReferencePair> *own = nullptr;
        for (auto it = index.cbegin(); it != index.cend(); ++it) {
            const QString *last = nullptr;
            for (const MediaSourceReference &ref : it.value()) {
                if (last && *last == ref.libraryPath)
                    continue;
                last = &ref.libraryPath;
                if (!own || current != ref.libraryPath) {
                    current = ref.libraryPath;
                    own = &(data.m_ownKeys[current].*list); // valid until the next insertion
                }
                own->append({it.key(), ref});
            }
        }
    };
    collect(data.m_primary, &OwnKeys::primary);
    collect(data.m_stable, &OwnKeys::stable);
    for (const LibraryContribution &c : libraries)
        data.m_ownKeys[c.libraryPath].nameSize = c.nameSizePairs;
    nameSize.waitForFinished();
    return data;
}

} // namespace rc
