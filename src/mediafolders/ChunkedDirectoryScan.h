#pragma once

// The asynchronous scans of a folder tree: every file-system call runs on a
// worker, the caller (the main thread) only awaits. On a local volume the
// tree is walked by one worker; on a network volume each directory is listed
// as its own step under the shared NAS read semaphore (a permit held for the
// listing only) and sibling folders are scanned side by side.

#include "core/AsyncSemaphore.h"
#include "core/CancellationToken.h"
#include "mediafolders/DirectoryScan.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace rc {

struct ChunkedScanRequest {
    QString directory;
    QString root;
    std::shared_ptr<ScanProgressCounter> counter = std::make_shared<ScanProgressCounter>();
    bool isLocal = true;
    // The NAS read semaphore; used only when the volume is not local.
    AsyncSemaphore *semaphore = nullptr;
    CancellationToken token = CancellationToken::none();
    // On `context`'s thread, with each thousandth count and once at the end
    // with the final count when it is no multiple of 1000 (not when the
    // folder itself could not be listed); all of them before the scan
    // returns, when the scan runs on that thread, and none after. The context
    // going away ends the reports.
    QPointer<QObject> context;
    std::function<void(qint64 count)> onProgress;
    // A local volume's walk: DirectoryScanControls::onTopSubfolder (on the
    // walk's workers). The network scan gives none.
    std::function<void(qsizetype index, qsizetype count, const MediaSubfolder &subfolder)> onTopSubfolder;
};

// The whole tree of `directory`. A cancelled scan returns what it has.
QCoro::Task<ScanResult> scanDirectoryChunked(ChunkedScanRequest request);

// The incremental rescan for a network volume: like
// incrementalScanWithFallback, each level listed under `semaphore`, changed
// sibling folders rescanned side by side. A folder that cannot be listed:
// "⚠️ [NAS] 병렬 증분 스캔 실패: ..." and its full scan.
QCoro::Task<ScanResult> incrementalScanNASParallel(QString directory, QString root, QDateTime lastScanDate,
                                                   AsyncSemaphore &semaphore,
                                                   CancellationToken token = CancellationToken::none());

} // namespace rc
