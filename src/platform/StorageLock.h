#pragma once

#include <QString>

#include <expected>
#include <optional>

namespace rc::platform {

// The lock one running copy holds on its storage folder for its whole life,
// as git holds "index.lock": an exclusive flock on "<folder>/storage.lock"
// (emulated by a POSIX lock where the file system has no flock, as NFS,
// which holds it across machines too). The file says who holds it: its
// process id, its host and the name of its single-instance channel, so that
// a second copy on the same storage, whatever its runtime folder, can hand
// its links over, or say who keeps it from running.
//
// Released when the object goes, or with the process.
class StorageLock
{
public:
    struct Holder {
        qint64 pid = 0;
        QString host;
        QString channel; // its single-instance channel's socket; empty when it has none
    };
    struct Refusal {
        int code = 0;                 // errno of the failed step; EWOULDBLOCK when held
        std::optional<Holder> holder; // another process holds it
    };

    // Takes the lock for `channel` (this copy's channel socket) or says
    // why not. The folder is made when missing.
    static std::expected<StorageLock, Refusal> acquire(const QString &folder, const QString &channel);

    StorageLock(StorageLock &&other) noexcept;
    StorageLock &operator=(StorageLock &&other) noexcept;
    StorageLock(const StorageLock &) = delete;
    StorageLock &operator=(const StorageLock &) = delete;
    ~StorageLock();

    static constexpr const char *kFileName = "storage.lock";

private:
    StorageLock() = default;
    int m_fd = -1;
};

} // namespace rc::platform
