#include "platform/DirectoryWalker.h"

#include <QByteArray>
#include <QFile>

#include <array>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rc::platform {
namespace {

constexpr std::array<QStringView, 14> kPackageExtensions = {
    u"fcpbundle", u"app",        u"bundle",      u"framework", u"plugin", u"kext",     u"photoslibrary",
    u"imovielibrary", u"tvlibrary", u"band",     u"logicx",    u"pkg",    u"rtfd",     u"xcodeproj",
};

struct Walk {
    const WalkOptions &options;
    const std::function<WalkAction(const DirEntry &)> &visit;
    quint64 rootDevice = 0;
    bool stopped = false;

    // `fd` is owned by the caller and stays open while the children are read.
    void walkOpen(int fd, const QString &path, int depth)
    {
        DIR *dir = fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        while (!stopped) {
            errno = 0;
            dirent *raw = readdir(dir);
            if (!raw)
                break;
            const char *cname = raw->d_name;
            if (cname[0] == '.' && (cname[1] == 0 || (cname[1] == '.' && cname[2] == 0)))
                continue;
            if (options.skipHidden && cname[0] == '.')
                continue;
            DirEntry entry;
            entry.name = QFile::decodeName(cname);
            entry.path = path + QLatin1Char('/') + entry.name;
            entry.depth = depth;
            if (!fill(dirfd(dir), cname, raw->d_type, entry))
                continue;
            if (entry.isDirectory())
                entry.isPackage = isPackageName(entry.name);
            const WalkAction action = visit(entry);
            if (action == WalkAction::stop) {
                stopped = true;
                break;
            }
            if (!entry.isDirectory() || action == WalkAction::skipChildren)
                continue;
            if (entry.isPackage && options.skipPackageContents)
                continue;
            if (options.maxDepth >= 0 && depth >= options.maxDepth)
                continue;
            if (options.stayOnDevice && options.wantStat && entry.device != rootDevice)
                continue;
            const int child = ::openat(dirfd(dir), cname, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0)
                continue;
            if (options.stayOnDevice && !options.wantStat) {
                struct stat st {};
                if (::fstat(child, &st) != 0 || quint64(st.st_dev) != rootDevice) {
                    ::close(child);
                    continue;
                }
            }
            walkOpen(child, entry.path, depth + 1);
        }
        closedir(dir);
    }

    bool fill(int dirFd, const char *name, unsigned char dType, DirEntry &entry) const
    {
        if (!options.wantStat) {
            switch (dType) {
            case DT_REG: entry.type = DirEntry::Type::file; return true;
            case DT_DIR: entry.type = DirEntry::Type::directory; return true;
            case DT_LNK: entry.type = DirEntry::Type::symlink; return true;
            case DT_UNKNOWN: break;
            default: entry.type = DirEntry::Type::other; return true;
            }
        }
        struct statx sx {};
        const unsigned mask = options.wantStat ? (STATX_BASIC_STATS | STATX_BTIME) : STATX_TYPE;
        if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &sx) != 0)
            return false;
        const mode_t mode = sx.stx_mode;
        entry.type = S_ISREG(mode) ? DirEntry::Type::file
                     : S_ISDIR(mode) ? DirEntry::Type::directory
                     : S_ISLNK(mode) ? DirEntry::Type::symlink
                                     : DirEntry::Type::other;
        if (options.wantStat) {
            entry.size = qint64(sx.stx_size);
            entry.modifiedMs = qint64(sx.stx_mtime.tv_sec) * 1000 + sx.stx_mtime.tv_nsec / 1000000;
            if (sx.stx_mask & STATX_BTIME)
                entry.createdMs = qint64(sx.stx_btime.tv_sec) * 1000 + sx.stx_btime.tv_nsec / 1000000;
            entry.device = (quint64(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
            entry.inode = sx.stx_ino;
        }
        return true;
    }
};

bool walk(const QString &root, const WalkOptions &options, const std::function<WalkAction(const DirEntry &)> &visit)
{
    const QByteArray encoded = QFile::encodeName(root);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    Walk state{options, visit};
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS, &sx) == 0)
        state.rootDevice = (quint64(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    QString base = root;
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base == QLatin1String("/"))
        base.clear();
    state.walkOpen(fd, base, 1);
    return true;
}

} // namespace

bool walkDirectory(const QString &root, const WalkOptions &options,
                   const std::function<WalkAction(const DirEntry &)> &visit)
{
    return walk(root, options, visit);
}

bool listDirectory(const QString &directory, const WalkOptions &options,
                   const std::function<WalkAction(const DirEntry &)> &visit)
{
    WalkOptions once = options;
    once.maxDepth = 1;
    return walk(directory, once, visit);
}

bool isPackageExtension(QStringView lowerCaseExtension)
{
    for (QStringView known : kPackageExtensions)
        if (known == lowerCaseExtension)
            return true;
    return false;
}

bool isPackageName(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return false;
    return isPackageExtension(name.mid(dot + 1).toString().toLower());
}

} // namespace rc::platform
