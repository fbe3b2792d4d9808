#include "analysis/FolderAnalysisOperations.h"

#include "analysis/Phase3Launcher.h"
#include "core/FinderOrder.h"
#include "core/PathContainment.h"
#include "core/StandardizedPath.h"
#include "mediafolders/FolderLookups.h"
#include "mediafolders/MediaFoldersManager.h"

#include <algorithm>

namespace rc {
namespace {

template<typename T>
void sortByName(QList<T> &list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const T &a, const T &b) { return localizedCaseInsensitiveCompare(a.name, b.name) < 0; });
}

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

MediaSubfolder makeSubfolderChain(const QString &parentURL, QStringList components, const MediaFile &file)
{
    MediaSubfolder sub;
    sub.id = QUuid::createUuid();
    sub.url = standardizedPath(parentURL + u'/' + components.first());
    sub.name = components.first();
    components.removeFirst();
    if (components.isEmpty())
        sub.files = {file};
    else
        sub.subfolders = {makeSubfolderChain(sub.url, components, file)};
    sub.recalculateCachedCounts();
    return sub;
}

bool insertFileIntoSubfolders(QList<MediaSubfolder> &subfolders, const QString &parentURL,
                              const QStringList &components, const MediaFile &file)
{
    if (components.isEmpty())
        return false;
    const QString childPath = standardizedPath(parentURL + u'/' + components.first());
    for (MediaSubfolder &sub : subfolders) {
        if (standardizedPath(sub.url) != childPath)
            continue;
        if (components.size() > 1)
            return insertFileIntoSubfolders(sub.subfolders, childPath, components.mid(1), file);
        const bool tracked = std::any_of(sub.files.cbegin(), sub.files.cend(), [&](const MediaFile &f) {
            return standardizedPath(f.url) == standardizedPath(file.url);
        });
        if (tracked)
            return false;
        sub.files.append(file);
        sortByName(sub.files);
        return true;
    }
    subfolders.append(makeSubfolderChain(parentURL, components, file));
    sortByName(subfolders);
    return true;
}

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

void FolderAnalysisOperations::finishTreeEdit(const QSet<QUuid> &touched)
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

QHash<QString, AppendResult> FolderAnalysisOperations::appendFile(const QStringList &urls)
{
    QHash<QString, AppendResult> results;
    QSet<QUuid> touched;
    for (const QString &url : urls) {
        const QString path = standardizedPath(url);
        const std::optional<FilePlace> place = placeOf(m_registry->folderList(), path);
        if (!place) {
            results.insert(url, NoOwningFolder{});
            continue;
        }
        const auto &[index, folderId, root, parent, components] = *place;
        const std::optional<MediaFile> record = rescan().makeMediaFile(path, root);
        if (!record) {
            results.insert(url, UnsupportedExtension{});
            continue;
        }
        bool inserted = false;
        m_registry->updateFolderAt(index, [&](MediaFolder &f) {
            if (components.isEmpty()) {
                const bool tracked = std::any_of(f.files.cbegin(), f.files.cend(), [&](const MediaFile &file) {
                    return standardizedPath(file.url) == path;
                });
                if (!tracked) {
                    f.files.append(*record);
                    sortByName(f.files);
                    inserted = true;
                }
            } else {
                inserted = insertFileIntoSubfolders(f.subfolders, root, components, *record);
            }
        });
        if (!inserted) {
            results.insert(url, FileAlreadyTracked{folderId});
            continue;
        }
        touched.insert(folderId);
        results.insert(url, FileAppended{folderId, components.isEmpty() ? std::nullopt : std::optional(parent), *record});
    }
    finishTreeEdit(touched);
    return results;
}

QHash<QString, RemoveResult> FolderAnalysisOperations::removeFile(const QStringList &urls)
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
        m_registry->updateFolderAt(index, [&](MediaFolder &f) {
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
