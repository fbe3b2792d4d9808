#include "pages/mediafolders/Page2Pipeline.h"

#include "core/AnalysisTaskManager.h"
#include "core/Localizable.h"
#include "core/Log.h"
#include "core/PathContainment.h"
#include "core/StandardizedPath.h"
#include "fileops/DestinationRefusal.h"
#include "model/MediaFolderEventBus.h"
#include "pages/mediafolders/Page2StateSync.h"
#include "repositories/FileUsageService.h"
#include "repositories/MediaFoldersService.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include <qcoro/qcorofuture.h>

namespace rc {

namespace {

QString upperId(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<MediaFolder> findFolder(const QList<MediaFolder> &folders, const QUuid &id)
{
    for (const MediaFolder &folder : folders)
        if (folder.id == id)
            return folder;
    return std::nullopt;
}

// What the steps of one pipeline share: whether a wait gave up.
struct PipelineRun {
    bool waitTimedOut = false;
};

} // namespace

Page2Pipeline::Page2Pipeline(Services services, Page2StateSync &stateSync, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_stateSync(stateSync)
{
}

QCoro::Task<> Page2Pipeline::startFolderAnalysisPipeline(QUuid folderID)
{
    const std::optional<MediaFolder> folder = findFolder(m_services.registry.folders(), folderID);
    const bool isLocal = folder ? folder->isLocalVolume : true;
    QPointer<Page2Pipeline> self(this);
    auto run = std::make_shared<PipelineRun>();

    auto wait = [](QPointer<Page2Pipeline> model, QUuid id, bool local, bool loading,
                   std::shared_ptr<PipelineRun> shared) -> QCoro::Task<> {
        if (!model)
            co_return;
        const bool timedOut = co_await model->waitForFolder(id, local, loading);
        if (timedOut)
            shared->waitTimedOut = true;
    };
    auto usageStep = [](QPointer<Page2Pipeline> model, QUuid id, std::shared_ptr<PipelineRun> shared)
        -> QCoro::Task<> {
        if (!model)
            co_return;
        // After a wait that gave up the folder was never seen finished: the
        // registry's flag stays as it is rather than reporting it analysed.
        if (!shared->waitTimedOut)
            model->m_services.registry.setNeedsGlobalAnalysis(id, false);
        if (!model->m_services.usage.isInitializing())
            co_await model->m_services.usage.initialize();
        if (model)
            model->m_services.tasks.updateStepProgress(AnalysisOwner::page2, 1.0);
    };
    auto savingStep = [](QPointer<Page2Pipeline> model, QUuid id, std::shared_ptr<PipelineRun> shared)
        -> QCoro::Task<> {
        if (!model)
            co_return;
        if (!shared->waitTimedOut)
            model->m_services.registry.setNeedsGlobalAnalysis(id, false);
        model->m_stateSync.syncStateFromRegistry();
    };

    QList<PipelineStep> steps;
    steps.append({localized(QStringLiteral("waiting_folder_scan")), isLocal ? 20.0 : 78.0,
                  [=] { return wait(self, folderID, isLocal, false, run); }});
    steps.append({localized(QStringLiteral("waiting_subfolder_analysis")), isLocal ? 78.0 : 20.0,
                  [=] { return wait(self, folderID, isLocal, true, run); }});
    steps.append({localized(QStringLiteral("updating_file_usage")), 1.0, [=] { return usageStep(self, folderID, run); }});
    steps.append({localized(QStringLiteral("saving_results")), 1.0, [=] { return savingStep(self, folderID, run); }});

    AnalysisTaskManager &tasks = m_services.tasks;
    tasks.runPipeline(AnalysisOwner::page2, localized(QStringLiteral("folder_analysis_pipeline")), std::move(steps));
    co_await tasks.waitForPipeline(AnalysisOwner::page2);
}

QCoro::Task<bool> Page2Pipeline::waitForFolder(QUuid folderID, bool isLocal, bool loading)
{
    QPointer<Page2Pipeline> self(this);
    // The pipeline this wait runs in, as it was when the step began.
    const CancellationToken token = m_services.tasks.pipelineToken(AnalysisOwner::page2);
    Clock &clock = m_services.clock;
    AnalysisTaskManager &tasks = m_services.tasks;
    const QString what = loading ? QStringLiteral("폴더 로딩") : QStringLiteral("폴더 스캔");
    const double t = isLocal ? 0.2 : 0.76;
    const int pollLimit = isLocal ? 3600 : 10800;
    if (token.isCancelled())
        co_return false;
    int polls = 0;
    QList<MediaFolder> folders = m_services.registry.folders();
    for (;;) {
        const std::optional<MediaFolder> folder = findFolder(folders, folderID);
        if (folder) {
            const bool complete = loading ? folder->isFullyLoaded && !folder->needsGlobalAnalysis
                                          : folder->isScanComplete;
            if (complete) {
                tasks.updateStepProgress(AnalysisOwner::page2, 1.0);
                co_return false;
            }
            if (folder->loadState == FolderLoadState::degraded
                || folder->scanCompletionReason == ScanCompletionReason::timedOut) {
                logLine(QStringLiteral("⏰ [Page2Pipeline] %1 degraded 상태 감지: %2").arg(what, upperId(folderID)));
                tasks.updateStepProgress(AnalysisOwner::page2, 1.0);
                co_return false;
            }
        } else {
            logLine(QStringLiteral("⚠️ [Page2Pipeline] %1 대기 중 폴더 삭제됨: %2").arg(what, upperId(folderID)));
            co_return false;
        }
        (void)co_await clock.sleep(kPollInterval, token);
        if (!self)
            co_return false;
        if (polls == pollLimit - 1) {
            logLine(QStringLiteral("⏰ [Page2Pipeline] %1 폴링 타임아웃: %2 (%3초)")
                        .arg(what, upperId(folderID))
                        .arg(pollLimit / 4));
            co_return true;
        }
        ++polls;
        const double p = folder->loadingProgress;
        const double fraction = loading ? (p <= t ? 0.0 : std::min((p - t) / (1 - t), 0.95)) : std::min(p / t, 0.95);
        tasks.updateStepProgress(AnalysisOwner::page2, fraction);
        if (polls % 240 == 0)
            logLine(QStringLiteral("⏳ [Page2Pipeline] %1 대기 중: %2 (%3초)").arg(what, upperId(folderID)).arg(polls / 4));
        if (token.isCancelled())
            co_return false;
        folders = m_services.registry.folders();
    }
}

QStringList Page2Pipeline::normalizeSelectedFolderURLs(const QStringList &urls)
{
    QStringList standardized;
    for (const QString &url : urls) {
        const QString path = standardizedPath(url);
        if (!standardized.contains(path))
            standardized.append(path);
    }
    std::sort(standardized.begin(), standardized.end());
    QStringList kept;
    for (const QString &path : std::as_const(standardized)) {
        const bool inside = std::any_of(kept.cbegin(), kept.cend(),
                                        [&](const QString &earlier) { return isSameOrInside(path, earlier); });
        if (!inside)
            kept.append(path);
    }
    return kept;
}

QCoro::Task<> Page2Pipeline::addFolders(QStringList urls)
{
    QPointer<Page2Pipeline> self(this);
    m_services.logEvent(AnalyticsEvent::p2FolderAdded, {{QStringLiteral("folder_count"), int(urls.size())}});
    // Judged before the normalization, so that a refused parent ("/") does
    // not take the folders chosen inside it along.
    QFuture<QList<std::optional<DestinationRefusal>>> judging = QtConcurrent::run([urls] {
        QList<std::optional<DestinationRefusal>> refusals;
        for (const QString &url : urls)
            refusals.append(refusedDestination(url));
        return refusals;
    });
    const QList<std::optional<DestinationRefusal>> refusals = co_await judging;
    if (!self)
        co_return;
    QStringList accepted;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (const std::optional<DestinationRefusal> &refusal = refusals.at(i)) {
            logLine(QStringLiteral("🚫 [Page2Pipeline] 미디어 폴더 거부: ") + urls.at(i));
            emit folderRefused(standardizedPath(urls.at(i)), refusal->mediaFolderMessage());
            continue;
        }
        accepted.append(urls.at(i));
    }
    const QStringList normalized = normalizeSelectedFolderURLs(accepted);
    if (normalized.isEmpty())
        co_return;
    QList<QUuid> registered;
    for (const QString &url : normalized) {
        QString path = url;
        const std::expected<MediaFolder, MediaFolderError> added = co_await m_services.registry.addFolder(path);
        if (!self)
            co_return;
        if (!added)
            continue; // refused folders are skipped without a message
        emit m_services.eventBus.folderAdded(*added);
        m_stateSync.syncStateFromRegistry();
        registered.append(added->id);
    }
    for (const QUuid &id : std::as_const(registered)) {
        if (!self)
            co_return;
        co_await startFolderAnalysisPipeline(id);
    }
}

} // namespace rc
