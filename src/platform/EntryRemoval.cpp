#include "platform/EntryRemoval.h"

#include "platform/DirectoryWalker.h"

#include <QFile>
#include <QList>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace rc::platform {
namespace {

WalkOptions everyEntry()
{
    WalkOptions options;
    options.skipHidden = false;
    options.skipPackageContents = false;
    options.wantStat = false;
    return options;
}

std::expected<void, RemovalFailure> failure(const QString &path, int code)
{
    return std::unexpected(RemovalFailure{path, code != 0 ? code : EIO});
}

std::expected<void, RemovalFailure> removeOne(const QString &path, bool isDirectory)
{
    const QByteArray encoded = QFile::encodeName(path);
    // rmdir refuses a link, unlink removes the link itself: neither reaches
    // what a link points to, even if the entry was swapped meanwhile.
    const int rc = isDirectory ? ::rmdir(encoded.constData()) : ::unlink(encoded.constData());
    if (rc != 0 && errno != ENOENT)
        return failure(path, errno);
    return {};
}

} // namespace

std::expected<void, RemovalFailure> removeEntry(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? std::expected<void, RemovalFailure>{} : failure(path, errno);
    if (!S_ISDIR(info.st_mode))
        return removeOne(path, false);

    // The walk lists parents before their children; removing in the reverse
    // order empties every folder before its own turn comes.
    struct Item {
        QString path;
        bool isDirectory;
    };
    QList<Item> items;
    walkDirectory(path, everyEntry(), [&items](const DirEntry &entry) {
        items.append(Item{entry.path, entry.isDirectory()});
        return WalkAction::proceed;
    });
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        auto removed = removeOne(it->path, it->isDirectory);
        if (!removed)
            return removed;
    }
    return removeOne(path, true);
}

std::expected<void, RemovalFailure> removeFolderContents(const QString &folder, const QStringList &keptNames)
{
    QList<QString> entries;
    errno = 0;
    const bool listed = listDirectory(folder, everyEntry(), [&](const DirEntry &entry) {
        if (!keptNames.contains(entry.name))
            entries.append(entry.path);
        return WalkAction::proceed;
    });
    if (!listed)
        return failure(folder, errno);
    for (const QString &entry : std::as_const(entries)) {
        auto removed = removeEntry(entry);
        if (!removed)
            return removed;
    }
    return {};
}

} // namespace rc::platform
