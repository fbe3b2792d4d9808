#include "analysis/FolderFileEdits.h"

#include "analysis/Phase3Launcher.h"
#include "core/FinderOrder.h"
#include "core/PathContainment.h"
#include "core/StandardizedPath.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/MediaFoldersManager.h"

#include <algorithm>
#include <map>

namespace rc {
namespace {

QString parentOf(const QString &path)
{
    const qsizetype cut = path.lastIndexOf(u'/');
    return cut <= 0 ? QStringLiteral("/") : path.left(cut);
}

// The first folder with a resolved path whose path and "/" begin `path`.
qsizetype owningFolderIndex(const QList<MediaFolder> &folders, const QString &path)
{
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const auto &resolved = folders[i].resolvedURL;
        if (resolved && pathBelow(path, standardizedPath(*resolved)))
            return i;
    }
    return -1;
}

// The subfolder names from the root down to the file's parent; none when
// the parent lies outside the root.
std::optional<QStringList> componentsBelow(const QString &parent, const QString &root)
{
    if (!isSameOrInside(parent, root))
        return std::nullopt;
    return pathBelow(parent, root).value_or(QString()).split(u'/', Qt::SkipEmptyParts);
}

// Where a file would sit in the registered folders: the owning folder and
// the subfolder names from its root down to the file's parent (none at the
// root); nothing outside every folder.
struct FilePlace {
    qsizetype index = -1;
    QUuid folderId;
    QString root;
    QString parent;
    QStringList components;
};

std::optional<FilePlace> placeOf(const QList<MediaFolder> &folders, const QString &path)
{
    const qsizetype index = owningFolderIndex(folders, path);
    if (index < 0)
        return std::nullopt;
    FilePlace place{index, folders[index].id, standardizedPath(*folders[index].resolvedURL), parentOf(path), {}};
    const std::optional<QStringList> components = componentsBelow(place.parent, place.root);
    if (!components)
        return std::nullopt;
    place.components = *components;
    return place;
}

// The order a list that received files is left in: by name, localized and
// case-insensitive, stable. A list sorted before the batch keeps its order
// and takes the new elements merged in after their equals, which is where
// sorting the whole list again would put them.
template<typename T>
void sortAfterAppending(QList<T> &list, qsizetype sortedBefore)
{
    const auto less = [](const T &a, const T &b) { return localizedCaseInsensitiveCompare(a.name, b.name) < 0; };
    const auto tail = list.begin() + sortedBefore;
    if (!std::is_sorted(list.begin(), tail, less)) {
        std::stable_sort(list.begin(), list.end(), less);
        return;
    }
    std::stable_sort(tail, list.end(), less);
    std::inplace_merge(list.begin(), tail, list.end(), less);
}

// One folder's tree while the new files of a batch go in. Lists are only
// appended to until finish(): a place found once stays valid, a level's
// paths are gathered once into sets, and each list that received something
// is sorted once, however many it received.
class TreeInsertion
{
public:
    TreeInsertion(MediaFolder &folder, const QString &root) : m_folder(folder), m_root(root)
    {
        m_levels.insert(root, Level{});
    }

    // Below the subfolders named by `components` (none: the folder's own
    // files), creating those missing. False when the list already holds a
    // file of the same path.
    bool insert(const QStringList &components, const MediaFile &record)
    {
        QString directory = m_root;
        for (const QString &component : components)
            directory = childLevel(directory, component);
        Level &level = m_levels[directory];
        QList<MediaFile> &files = filesAt(level.route);
        if (!level.filePathsKnown) {
            level.filePathsKnown = true;
            level.filesBefore = files.size();
            level.filePaths.reserve(files.size());
            for (const MediaFile &file : std::as_const(files))
                level.filePaths.insert(standardizedPath(file.url));
        }
        const QString path = standardizedPath(record.url);
        if (level.filePaths.contains(path))
            return false;
        level.filePaths.insert(path);
        files.append(record);
        level.filesGrew = true;
        return true;
    }

    // Sorts every list that grew. The deepest levels go first: sorting a
    // level's subfolders moves the routes to the levels below it.
    void finish()
    {
        QList<const Level *> grown;
        for (const Level &level : std::as_const(m_levels))
            if (level.filesGrew || level.subfoldersGrew)
                grown.append(&level);
        std::stable_sort(grown.begin(), grown.end(),
                         [](const Level *a, const Level *b) { return a->route.size() > b->route.size(); });
        for (const Level *level : std::as_const(grown)) {
            if (level->filesGrew)
                sortAfterAppending(filesAt(level->route), level->filesBefore);
            if (level->subfoldersGrew)
                sortAfterAppending(subfoldersAt(level->route), level->subfoldersBefore);
        }
    }

private:
    struct Level {
        QList<qsizetype> route; // subfolder indices from the folder down; empty: the folder itself
        bool subfoldersKnown = false;
        QHash<QString, qsizetype> subfolderAt; // standardized path -> first subfolder of that path
        qsizetype subfoldersBefore = 0;
        bool subfoldersGrew = false;
        bool filePathsKnown = false;
        QSet<QString> filePaths; // standardized
        qsizetype filesBefore = 0;
        bool filesGrew = false;
    };

    // The level of `component` below `directory`, made when the tree has no
    // subfolder of that path; answers its path.
    QString childLevel(const QString &directory, const QString &component)
    {
        const QString childPath = standardizedPath(directory + u'/' + component);
        if (m_levels.contains(childPath))
            return childPath;
        Level &parent = m_levels[directory];
        QList<MediaSubfolder> &subfolders = subfoldersAt(parent.route);
        if (!parent.subfoldersKnown) {
            parent.subfoldersKnown = true;
            parent.subfoldersBefore = subfolders.size();
            for (qsizetype i = 0; i < subfolders.size(); ++i)
                parent.subfolderAt.insert(standardizedPath(subfolders[i].url), i); // keeps the first
        }
        Level child;
        child.route = parent.route;
        if (const auto found = parent.subfolderAt.constFind(childPath); found != parent.subfolderAt.cend()) {
            child.route.append(*found);
        } else {
            MediaSubfolder made;
            made.id = QUuid::createUuid();
            made.url = childPath;
            made.name = component;
            subfolders.append(made);
            parent.subfolderAt.insert(childPath, subfolders.size() - 1);
            parent.subfoldersGrew = true;
            child.route.append(subfolders.size() - 1);
            // A new subfolder's lists are complete: nothing to gather.
            child.subfoldersKnown = true;
            child.filePathsKnown = true;
        }
        m_levels.insert(childPath, child); // `parent` is not used past here
        return childPath;
    }

    QList<MediaSubfolder> &subfoldersAt(const QList<qsizetype> &route)
    {
        QList<MediaSubfolder> *list = &m_folder.subfolders;
        for (const qsizetype index : route)
            list = &(*list)[index].subfolders;
        return *list;
    }
    QList<MediaFile> &filesAt(const QList<qsizetype> &route)
    {
        if (route.isEmpty())
            return m_folder.files;
        QList<MediaSubfolder> *list = &m_folder.subfolders;
        for (qsizetype i = 0; i + 1 < route.size(); ++i)
            list = &(*list)[route[i]].subfolders;
        return (*list)[route.last()].files;
    }

    MediaFolder &m_folder;
    const QString m_root;
    QHash<QString, Level> m_levels; // by standardized directory path
};

std::optional<MediaFile> removeFileFromSubfolders(QList<MediaSubfolder> &subfolders, const QStringList &components,
                                                  const QString &filePath)
{
    if (components.isEmpty())
        return std::nullopt;
    for (MediaSubfolder &sub : subfolders) {
        if (sub.url.mid(sub.url.lastIndexOf(u'/') + 1) != components.first())
            continue;
        if (components.size() > 1)
            return removeFileFromSubfolders(sub.subfolders, components.mid(1), filePath);
        for (qsizetype i = 0; i < sub.files.size(); ++i)
            if (standardizedPath(sub.files[i].url) == filePath)
                return sub.files.takeAt(i);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

FolderFileEdits::FolderFileEdits(MediaFoldersManager &registry, FolderTreeRescan &rescan)
    : m_registry(&registry), m_rescan(rescan)
{
}

void FolderFileEdits::finishTreeEdit(const QSet<QUuid> &touched)
{
    if (touched.isEmpty() || !m_registry)
        return;
    for (const QUuid &id : touched)
        m_registry->updateFolder(id, [](MediaFolder &f) { f.recalculateCachedCounts(); });
    m_registry->bumpStateRevision();
    m_registry->saveAsync();
    for (const QUuid &id : touched) {
        const MediaFolder *folder = firstFolderWithId(m_registry->folderList(), id);
        if (!folder)
            continue;
        // Started, not awaited; no generation: this save always lands.
        m_registry->convertToCacheStatic(*folder, 0, true);
    }
}

QList<FolderFileEdits::Arrival> FolderFileEdits::readArrivals(const QStringList &urls) const
{
    QList<Arrival> arrivals;
    arrivals.reserve(urls.size());
    for (const QString &url : urls)
        arrivals.append({url, m_rescan.readNewFile(standardizedPath(url))});
    return arrivals;
}

QHash<QString, AppendResult> FolderFileEdits::appendArrivals(const QList<Arrival> &arrivals)
{
    // Each arrival's outcome, in input order; those that go into a tree are
    // gathered per folder and inserted folder by folder.
    struct Insertion {
        qsizetype arrival;
        QStringList components;
        MediaFile record;
    };
    QList<AppendResult> outcomes(arrivals.size(), NoOwningFolder{});
    std::map<qsizetype, QList<Insertion>> byFolder;
    // A copy: a listener of a folder's change may change the list.
    const QList<MediaFolder> folders = m_registry->folderList();
    for (qsizetype i = 0; i < arrivals.size(); ++i) {
        const QString &path = arrivals[i].read.path;
        const std::optional<FilePlace> place = placeOf(folders, path);
        if (!place)
            continue;
        std::optional<MediaFile> record = m_rescan.makeMediaFile(arrivals[i].read, place->root);
        if (!record) {
            outcomes[i] = UnsupportedExtension{};
            continue;
        }
        byFolder[place->index].append({i, place->components, std::move(*record)});
    }
    QSet<QUuid> touched;
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it) {
        const QList<Insertion> &insertions = it->second;
        const QUuid folderId = folders[it->first].id;
        const QString root = standardizedPath(*folders[it->first].resolvedURL);
        m_registry->updateFolder(folderId, [&](MediaFolder &f) {
            TreeInsertion tree(f, root);
            for (const Insertion &insertion : insertions) {
                if (!tree.insert(insertion.components, insertion.record)) {
                    outcomes[insertion.arrival] = FileAlreadyTracked{folderId};
                    continue;
                }
                touched.insert(folderId);
                const QString &path = arrivals[insertion.arrival].read.path;
                outcomes[insertion.arrival] = FileAppended{
                    folderId, insertion.components.isEmpty() ? std::nullopt : std::optional(parentOf(path)),
                    insertion.record};
            }
            tree.finish();
        });
    }
    QHash<QString, AppendResult> results;
    results.reserve(arrivals.size());
    for (qsizetype i = 0; i < arrivals.size(); ++i)
        results.insert(arrivals[i].url, outcomes[i]); // a URL given twice: its last outcome stands
    finishTreeEdit(touched);
    return results;
}

QHash<QString, RemoveResult> FolderFileEdits::removeFile(const QStringList &urls)
{
    QHash<QString, RemoveResult> results;
    QSet<QUuid> touched;
    for (const QString &url : urls) {
        const QString path = standardizedPath(url);
        const std::optional<FilePlace> place = placeOf(m_registry->folderList(), path);
        if (!place) {
            results.insert(url, NoOwningFolder{});
            continue;
        }
        const auto &[index, folderId, root, parent, components] = *place;
        std::optional<MediaFile> removed;
        m_registry->updateFolder(folderId, [&](MediaFolder &f) {
            if (components.isEmpty()) {
                for (qsizetype i = 0; i < f.files.size(); ++i)
                    if (standardizedPath(f.files[i].url) == path) {
                        removed = f.files.takeAt(i);
                        break;
                    }
            } else {
                removed = removeFileFromSubfolders(f.subfolders, components, path);
            }
        });
        if (!removed) {
            results.insert(url, FileNotTracked{});
            continue;
        }
        touched.insert(folderId);
        results.insert(url, FileRemoved{folderId, components.isEmpty() ? std::nullopt : std::optional(parent), *removed});
    }
    finishTreeEdit(touched);
    return results;
}

} // namespace rc
