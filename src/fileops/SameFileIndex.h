#pragma once

#include "model/FCPMediaFile.h"
#include "platform/EntryIdentity.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

namespace rc {

// "This path leads to that file", for a list of files asked about many times
// (every link and original of every stored library against the files an
// operation renames, moves, embeds or deletes).
//
// A path leads to a file of the list when it is written the same
// (standardized), when it reaches the same file (device and inode: a path
// through a linked folder, a hard link), or when it reaches the place the
// file had: the same folder, by identity, and the same name. The place is
// what is left to compare once the file has been renamed or moved away, and
// it is why the index of a moved file must be made after the move: made
// before, the file's own identity would match its new path too. A link on
// the last piece of a path (a link to a link) is followed to where it ends.
//
// Identities are read when the index is made and each time a path is asked,
// never cached beyond one batch (FolderIdentities), so an answer is as fresh
// as the disk. Any thread.
class SameFileIndex
{
public:
    SameFileIndex() = default;
    explicit SameFileIndex(const QStringList &files);

    // Every position in `files` of a file that `path` leads to, ascending.
    QList<qsizetype> positionsOf(const QString &path) const;
    bool leadsToAny(const QString &path) const;

    // The same for where a library's link record points (its destination
    // resolved against the link's own folder); no destination leads nowhere.
    QList<qsizetype> positionsOfLinkTarget(const FCPMediaFile &link) const;
    bool linkLeadsToAny(const FCPMediaFile &link) const;

    // The identities of the folders a batch of questions passes through
    // (one scan over every link of every library), each read once for the
    // batch: many links share a folder, and a folder that is not there (an
    // unmounted drive) answers for all its links without another call. Lives
    // for one batch on one thread.
    class FolderIdentities
    {
    public:
        std::optional<platform::EntryIdentity> of(const QString &folder);

    private:
        QHash<QString, std::optional<platform::EntryIdentity>> m_known;
    };
    QList<qsizetype> positionsOfLinkTarget(const FCPMediaFile &link, FolderIdentities &folders) const;

    bool isEmpty() const { return m_byText.isEmpty(); }

    // Whether two paths lead to the same file, as the index decides it.
    static bool sameFile(const QString &a, const QString &b);

    struct Place {
        platform::EntryIdentity folder;
        QString name;
        bool operator==(const Place &) const = default;
    };

private:
    QList<qsizetype> positionsOf(const QString &path, FolderIdentities *folders) const;

    QMultiHash<QString, qsizetype> m_byText;
    QMultiHash<platform::EntryIdentity, qsizetype> m_byFile;
    QMultiHash<Place, qsizetype> m_byPlace;
};

size_t qHash(const SameFileIndex::Place &place, size_t seed = 0) noexcept;

} // namespace rc
