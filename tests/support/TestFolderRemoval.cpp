#include "support/TestFolderRemoval.h"

#include "platform/EntryRemoval.h"

#include <QFile>

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rc::test {
namespace {

// Gives the owner read, write and search on the folder `name` (below the
// open folder `parent`) and on every folder below it, so that the removal
// can list and empty each of them. Links are left as they are.
void openUpForOwner(int parent, const char *name)
{
    struct stat status;
    if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode))
        return;
    if ((status.st_mode & S_IRWXU) != S_IRWXU)
        ::fchmodat(parent, name, (status.st_mode & 07777) | S_IRWXU, 0);
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR *folder = ::fdopendir(fd);
    if (!folder) {
        ::close(fd);
        return;
    }
    while (const dirent *entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN)
            openUpForOwner(::dirfd(folder), entry->d_name);
    }
    ::closedir(folder);
}

} // namespace

bool removeTestFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    openUpForOwner(AT_FDCWD, QFile::encodeName(path).constData());
    return platform::removeEntry(path).has_value();
}

} // namespace rc::test
