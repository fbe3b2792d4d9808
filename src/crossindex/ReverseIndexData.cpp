#include "crossindex/ReverseIndexData.h"

#include <algorithm>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace rc {
namespace {

// The same characters in memory: one text, or copies sharing it.
bool sameCharacters(const QString &a, const QString &b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

} // namespace

qsizetype ReverseIndexData::referenceCount() const
{
    qsizetype count = 0;
    for (const auto &list : m_primary)
        count += list.size();
    return count;
}

void ReverseIndexData::append(MediaSourceReferenceIndex &index, const QList<ReferencePair> &pairs)
{
    for (const ReferencePair &pair : pairs) {
        auto it = index.find(pair.first);
        if (it == index.end()) {
            index.insert(pair.first, pair.shared);
        } else {
            it->append(pair.second()); // a list of its own from here on
        }
    }
}

void ReverseIndexData::dropLibrary(MediaSourceReferenceIndex &index, const QStringList &keys,
                                   const QString &libraryPath)
{
    for (const QString &key : keys) {
        auto it = index.find(key);
        if (it == index.end())
            continue; // a key the library listed twice, already handled
        // The usual key holds this library's reference alone, often in a
        // list shared with other dictionaries: dropped without a copy.
        const bool alone = it->size() == 1 && it->constFirst().libraryPath == libraryPath;
        if (!alone)
            it->removeIf([&](const MediaSourceReference &ref) { return ref.libraryPath == libraryPath; });
        if (alone || it->isEmpty())
            index.erase(it);
    }
}

ReverseIndexData::OwnKeys ReverseIndexData::ownKeysOf(const LibraryContribution &c)
{
    const auto keys = [](const QList<ReferencePair> &pairs) {
        QStringList out;
        out.reserve(pairs.size());
        for (const ReferencePair &pair : pairs)
            out.append(pair.first);
        return out;
    };
    QList<NameSizeIndex::Digest> digests;
    digests.reserve(c.nameSizePairs.size());
    for (const NameSizePair &pair : c.nameSizePairs)
        digests.append(pair.digest);
    return OwnKeys{keys(c.pathPairs), keys(c.volumeKeyPairs), digests};
}

void ReverseIndexData::appendNameSizes(NameSizeIndex &index, const QList<NameSizePair> &pairs)
{
    for (const NameSizePair &pair : pairs)
        index.append(pair.digest, pair.shared);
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
        m_ownKeys.insert(libraryPath, ownKeysOf(*added));
    // The three dictionaries share nothing: each is changed on its own
    // thread, so one library's update costs the slowest of them rather than
    // their sum (a look-up in a dictionary of a million keys is a cache miss
    // each). A task the pool has not started yet runs in the waiting thread.
    const auto primary = [&] {
        dropLibrary(m_primary, old.primary, libraryPath);
        if (added)
            append(m_primary, added->pathPairs);
    };
    const auto nameSize = [&] {
        for (const NameSizeIndex::Digest digest : old.nameSize)
            m_nameSize.dropLibrary(digest, libraryPath);
        if (added)
            appendNameSizes(m_nameSize, added->nameSizePairs);
    };
    QFuture<void> primaryDone = QtConcurrent::run(primary);
    QFuture<void> nameSizeDone = QtConcurrent::run(nameSize);
    dropLibrary(m_stable, old.stable, libraryPath);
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
        data.m_ownKeys.insert(c.libraryPath, ownKeysOf(c));
        data.m_libraries.insert(c.libraryPath, c.files);
    }
    const auto fill = [&libraries](MediaSourceReferenceIndex *index, QList<ReferencePair> LibraryContribution::*list,
                                   qsizetype expected) {
        index->reserve(expected);
        for (const LibraryContribution &c : libraries)
            append(*index, c.*list);
    };
    QFuture<void> primary = QtConcurrent::run(fill, &data.m_primary, &LibraryContribution::pathPairs, paths);
    QFuture<void> nameSize = QtConcurrent::run([&data, &libraries, names] {
        data.m_nameSize.reserve(names);
        for (const LibraryContribution &c : libraries)
            appendNameSizes(data.m_nameSize, c.nameSizePairs);
    });
    fill(&data.m_stable, &LibraryContribution::volumeKeyPairs, 0);
    nameSize.waitForFinished();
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
        m_ownKeys[ref.libraryPath].stable.append(volumeKey);
    }
}

std::optional<ReverseIndexData> ReverseIndexData::adopt(const SavedIndexForAdoption::Keys &savedPrimaryKeys,
                                                       MediaSourceReferenceIndex savedStable,
                                                       const QList<LibraryContribution> &libraries)
{
    // Made as the build makes it rather than decoded: a library of 100,000
    // files has 32 MB of references in the file, each a copy of texts the
    // library store holds already, and decoding them and making them share
    // the store's texts cost more than making the dictionary (made, the
    // start with that library took about 0.35 s less CPU).
    ReverseIndexData data = fromContributions(libraries);
    if (savedPrimaryKeys.size() != data.m_primary.size())
        return std::nullopt;
    // One text for every lookup: an ASCII key (the usual one) is widened
    // into it in place.
    QString key;
    for (qsizetype i = 0; i < savedPrimaryKeys.size(); ++i) {
        const QByteArrayView utf8 = savedPrimaryKeys.at(i);
        if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return uchar(c) < 0x80; })) {
            key.resize(utf8.size());
            char16_t *to = reinterpret_cast<char16_t *>(key.data());
            for (const char c : utf8)
                *to++ = char16_t(uchar(c));
        } else {
            key = QString::fromUtf8(utf8);
        }
        if (!data.m_primary.contains(key))
            return std::nullopt;
    }
    data.m_stable = std::move(savedStable);
    // Which stable keys belong to which library, so later updates stay per
    // library. The list of the library last seen is looked up again only
    // when another library comes: a large library's keys mostly follow one
    // another (a lookup hashes the whole library path, which costs more than
    // comparing it). On the way, every reference takes its library's path
    // and name from the contribution: read from the file, each had texts of
    // its own, two a reference.
    QHash<QString, std::pair<QString, QString>> canonical; // path -> (path, name)
    for (const LibraryContribution &c : libraries) {
        if (!c.pathPairs.isEmpty())
            canonical.insert(c.libraryPath, {c.libraryPath, c.pathPairs.constFirst().second().libraryName});
        else if (!c.nameSizePairs.isEmpty())
            canonical.insert(c.libraryPath, {c.libraryPath, c.nameSizePairs.constFirst().shared.constFirst().libraryName});
    }
    QString currentPath, currentName;
    // The decoded texts last found equal to the current library's path and
    // name: the references of one library share their texts as read, so
    // the next one is known the same by its characters' place in memory
    // rather than by comparing them. Held, so that their memory cannot be
    // taken by another text while they are looked at.
    QString readPath, readName;
    QStringList *own = nullptr;
    for (auto it = data.m_stable.begin(); it != data.m_stable.end(); ++it) {
        QString last; // the library of the list's reference before
        const QList<MediaSourceReference> &references = *it;
        for (qsizetype i = 0; i < references.size(); ++i) {
            const MediaSourceReference &ref = references.at(i);
            const bool known = own && (sameCharacters(ref.libraryPath, readPath)
                                       || sameCharacters(ref.libraryPath, currentPath));
            if (!known) {
                if (!own || currentPath != ref.libraryPath) {
                    auto found = canonical.constFind(ref.libraryPath);
                    if (found == canonical.cend())
                        found = canonical.insert(ref.libraryPath, {ref.libraryPath, ref.libraryName});
                    currentPath = found->first;
                    currentName = found->second;
                    own = &data.m_ownKeys[currentPath].stable; // valid until the next insertion
                    readName = QString();
                }
                readPath = ref.libraryPath;
            }
            // A reference may name its library otherwise than the record
            // does: it keeps its own name then.
            const bool nameShared = sameCharacters(ref.libraryName, currentName);
            bool nameEqual = nameShared || (!readName.isNull() && sameCharacters(ref.libraryName, readName));
            if (!nameEqual && ref.libraryName == currentName) {
                nameEqual = true;
                readName = ref.libraryName;
            }
            if (!sameCharacters(ref.libraryPath, currentPath) || (nameEqual && !nameShared)) {
                MediaSourceReference &held = (*it)[i];
                held.libraryPath = currentPath;
                if (nameEqual)
                    held.libraryName = currentName;
            }
            if (i > 0 && sameCharacters(last, currentPath))
                continue;
            last = currentPath;
            own->append(it.key());
        }
    }
    return data;
}

} // namespace rc
