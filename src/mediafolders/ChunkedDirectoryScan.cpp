#include "mediafolders/ChunkedDirectoryScan.h"

#include "core/Log.h"
#include "mediafolders/ScanProgressMailbox.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <memory>
#include <optional>
#include <vector>

namespace rc {
namespace {

struct LevelScan {
    QString root;
    std::shared_ptr<ScanProgressCounter> counter;
    AsyncSemaphore *semaphore = nullptr;
    CancellationToken token;
    std::function<void(qint64)> onThousand;
    std::optional<QDateTime> changedSince;
    QList<FolderIdentity> enclosing; // of the directory being listed
    std::optional<FolderIdentity> identity; // of the directory itself, from the listing above
};

// One directory's level under the semaphore, then its folders: one in
// place, two or more side by side.
QCoro::Task<ScanResult> scanLevel(LevelScan scan, QString directory, bool *topFailed)
{
    const bool granted = co_await scan.semaphore->wait(scan.token);
    if (!granted)
        co_return ScanResult{}; // cancelled while waiting: nothing listed, no permit to give back
    DirectoryScanControls controls;
    controls.counter = scan.counter.get();
    controls.token = scan.token;
    controls.onThousand = scan.onThousand;
    controls.changedSince = scan.changedSince;
    controls.enclosing = scan.enclosing;
    controls.identity = scan.identity;
    const QString root = scan.root;
    QFuture<ListedLevel> listing =
        QtConcurrent::run([directory, root, controls] { return listFolderLevel(directory, root, controls); });
    ListedLevel level = co_await listing;
    scan.semaphore->signal();

    if (level.failed) {
        if (scan.changedSince) {
            logLine(QStringLiteral("⚠️ [NAS] 병렬 증분 스캔 실패: ") + scanErrorText(level.error));
            QFuture<ScanResult> full = QtConcurrent::run([directory, root] { return scanDirectory(directory, root); });
            co_return co_await full;
        }
        logLine(QStringLiteral("디렉토리 스캔 실패: ") + scanErrorText(level.error));
        if (topFailed)
            *topFailed = true;
        co_return ScanResult{};
    }

    ScanResult result;
    result.files = std::move(level.files);
    if (scan.token.isCancelled())
        co_return result;
    LevelScan below = scan;
    if (level.identity)
        below.enclosing.append(*level.identity);
    std::vector<QCoro::Task<ScanResult>> children;
    children.reserve(size_t(level.pending.size()));
    // Every child starts (and queues on the semaphore) before any is awaited.
    for (const ListedLevel::Pending &pending : level.pending) {
        below.identity = pending.identity.inode != 0 ? std::optional(pending.identity) : std::nullopt;
        children.push_back(scanLevel(below, pending.path, nullptr));
    }
    for (qsizetype i = 0; i < level.pending.size(); ++i) {
        const ListedLevel::Pending &pending = level.pending.at(i);
        ScanResult contents = co_await std::move(children[size_t(i)]);
        sortScanResult(contents);
        result.subfolders.append(
            makeScannedSubfolder(pending.path, pending.name, pending.modified, pending.created, std::move(contents)));
    }
    sortScanResult(result);
    co_return result;
}

} // namespace

QCoro::Task<ScanResult> scanDirectoryChunked(ChunkedScanRequest request)
{
    std::shared_ptr<ScanProgressMailbox> mailbox;
    std::function<void(qint64)> onThousand;
    if (request.onProgress && request.context) {
        mailbox = ScanProgressMailbox::create(request.context, request.onProgress);
        onThousand = [mailbox](qint64 count) { mailbox->post(count); };
    }
    bool topFailed = false;
    ScanResult result;
    if (request.isLocal || !request.semaphore) {
        DirectoryScanControls controls;
        controls.counter = request.counter.get();
        controls.token = request.token;
        controls.onThousand = onThousand;
        controls.onTopSubfolder = request.onTopSubfolder;
        const QString directory = request.directory;
        const QString root = request.root;
        // The tree comes back through `walked`, not as the future's result:
        // the future's store would keep a second hold on it, given up on the
        // pool's thread whenever the task lets go (a half-million-record free
        // that can land in the middle of the next scan).
        auto failed = std::make_shared<bool>(false);
        auto walked = std::make_shared<ScanResult>();
        QFuture<void> walking = QtConcurrent::run([directory, root, controls, failed, walked]() mutable {
            controls.topListingFailed = failed.get();
            *walked = walkFolderTreeInParallel(directory, root, controls);
        });
        co_await walking;
        result = std::move(*walked);
        topFailed = *failed;
    } else {
        LevelScan scan{request.root, request.counter, request.semaphore, request.token, onThousand, std::nullopt, {}, std::nullopt};
        result = co_await scanLevel(scan, request.directory, &topFailed);
    }
    if (mailbox)
        mailbox->finish(topFailed ? std::nullopt : std::optional(request.counter->count()));
    co_return result;
}

QCoro::Task<ScanResult> incrementalScanNASParallel(QString directory, QString root, QDateTime lastScanDate,
                                                   AsyncSemaphore &semaphore, CancellationToken token)
{
    LevelScan scan{root, std::make_shared<ScanProgressCounter>(), &semaphore, token, {}, lastScanDate, {}, std::nullopt};
    co_return co_await scanLevel(scan, directory, nullptr);
}

} // namespace rc
