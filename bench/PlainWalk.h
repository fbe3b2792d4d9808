#pragma once

// The floor a folder scan is measured against: a plain getdents64 + statx
// walk of the same tree, with nothing built. It reads what the scan reads
// (hidden names skipped unread, as the scan's listing skips them) and stats
// what the scan stats (folders and names with a media extension), on the
// same number of threads, sharing one stack of directories so that no
// thread idles while another has work. What it costs beyond this is the
// scan's own.

#include "mediafolders/ScanEntryRules.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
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
        const int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return {};
        m_stack.push_back(fd);
        std::vector<std::thread> helpers;
        for (int i = 1; i < threads; ++i)
            helpers.emplace_back([this] { work(); });
        work();
        for (std::thread &helper : helpers)
            helper.join();
        return {m_listed.load(), m_statted.load()};
    }

private:
    void work()
    {
        constexpr size_t kBuffer = 64 * 1024;
        const auto buffer = std::make_unique_for_overwrite<char[]>(kBuffer);
        qint64 listed = 0;
        qint64 statted = 0;
        for (;;) {
            int fd = -1;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_stack.empty() || m_busy == 0; });
                if (m_stack.empty())
                    break;
                fd = m_stack.back();
                m_stack.pop_back();
                ++m_busy;
            }
            std::vector<int> found;
            for (;;) {
                const ssize_t filled = ::getdents64(fd, buffer.get(), kBuffer);
                if (filled <= 0)
                    break;
                for (ssize_t offset = 0; offset < filled;) {
                    const char *record = buffer.get() + offset;
                    unsigned short length = 0;
                    std::memcpy(&length, record + 16, sizeof length);
                    offset += length;
                    const unsigned char type = static_cast<unsigned char>(record[18]);
                    const char *name = record + 19;
                    if (name[0] == '.')
                        continue;
                    ++listed;
                    if (type != DT_DIR && (type == DT_LNK || !hasMediaExtension(name)))
                        continue;
                    struct statx sx {};
                    if (::statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME,
                                &sx) != 0)
                        continue;
                    ++statted;
                    if (S_ISDIR(sx.stx_mode)) {
                        const int child = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                        if (child >= 0)
                            found.push_back(child);
                    }
                }
            }
            ::close(fd);
            {
                std::lock_guard lock(m_mutex);
                m_stack.insert(m_stack.end(), found.begin(), found.end());
                --m_busy;
            }
            m_ready.notify_all();
        }
        m_listed += listed;
        m_statted += statted;
        m_ready.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<int> m_stack;
    int m_busy = 0;
    std::atomic<qint64> m_listed{0};
    std::atomic<qint64> m_statted{0};
};

inline PlainWalkCounts plainWalk(const QString &root, int threads)
{
    PlainWalk walk;
    return walk.run(root, threads);
}

} // namespace rc::bench
