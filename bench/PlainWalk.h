#pragma once

// The floor a folder scan is measured against: a plain getdents64 + statx
// walk of the same tree, with nothing built. It reads what the scan reads
// (hidden names skipped unread, as the scan's listing skips them), stats
// what the scan stats (folders and names with a media extension) with the
// same statx call, opens each folder it enters as the scan's walker does,
// and splits the work as the scan splits it: the top level listed on the
// calling thread, then its folders taken in turn by the same number of
// threads (the caller among them), each folder's subtree walked depth first
// by the thread that took it. What the scan costs beyond this is its own.
//
// An earlier form shared one stack of directories between its threads; on
// a loaded machine its threads waited on the stack's lock and it ran slower
// than the scan itself (a floor above the thing measured).

#include "model/MediaKind.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rc::bench {

struct PlainWalkCounts {
    qint64 listed = 0;  // visible entries read from the listings
    qint64 statted = 0; // of them, the ones given a statx
};

class PlainWalk
{
public:
    PlainWalkCounts run(const QString &root, int threads)
    {
        const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return {};
        Thread top;
        top.list(fd, 0, &m_topFolders);
        std::vector<std::thread> helpers;
        std::vector<Thread> walkers(size_t(std::max(threads, 1)));
        for (size_t i = 1; i < walkers.size(); ++i)
            helpers.emplace_back([this, &walkers, i] { takeTopFolders(walkers[i]); });
        takeTopFolders(walkers[0]);
        for (std::thread &helper : helpers)
            helper.join();
        PlainWalkCounts counts{top.listed, top.statted};
        for (const Thread &walker : walkers) {
            counts.listed += walker.listed;
            counts.statted += walker.statted;
        }
        return counts;
    }

private:
    struct Thread {
        qint64 listed = 0;
        qint64 statted = 0;
        std::vector<std::unique_ptr<char[]>> buffers; // one per depth: a parent's listing outlives its child's

        // Lists `fd` (closed at the end): each folder is entered at once
        // (or, given `folders`, opened and kept there for later).
        void list(int fd, size_t depth, std::vector<int> *folders = nullptr)
        {
            constexpr size_t kBuffer = 64 * 1024;
            if (buffers.size() <= depth)
                buffers.resize(depth + 1);
            if (!buffers[depth])
                buffers[depth] = std::make_unique_for_overwrite<char[]>(kBuffer);
            char *const buffer = buffers[depth].get();
            for (;;) {
                const ssize_t filled = ::getdents64(fd, buffer, kBuffer);
                if (filled <= 0)
                    break;
                for (ssize_t offset = 0; offset < filled;) {
                    const char *record = buffer + offset;
                    unsigned short length = 0;
                    std::memcpy(&length, record + 16, sizeof length);
                    offset += length;
                    const unsigned char type = static_cast<unsigned char>(record[18]);
                    const char *name = record + 19;
                    if (name[0] == '.')
                        continue;
                    ++listed;
                    if (type != DT_DIR && (type == DT_LNK || !mediaKindForUtf8FileName(name).has_value()))
                        continue;
                    struct statx sx {};
                    if (::statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME,
                                &sx) != 0)
                        continue;
                    ++statted;
                    if (!S_ISDIR(sx.stx_mode))
                        continue;
                    const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (child < 0)
                        continue;
                    if (folders)
                        folders->push_back(child);
                    else
                        list(child, depth + 1);
                }
            }
            ::close(fd);
        }
    };

    void takeTopFolders(Thread &thread)
    {
        for (size_t i = m_next.fetch_add(1); i < m_topFolders.size(); i = m_next.fetch_add(1))
            thread.list(m_topFolders[i], 1);
    }

    std::vector<int> m_topFolders;
    std::atomic<size_t> m_next{0};
};

inline PlainWalkCounts plainWalk(const QString &root, int threads)
{
    PlainWalk walk;
    return walk.run(root, threads);
}

} // namespace rc::bench
