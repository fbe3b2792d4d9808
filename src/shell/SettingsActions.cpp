#include "shell/SettingsActions.h"

#include "appservices/AnalyticsManager.h"
#include "appservices/AppPreferences.h"
#include "core/Log.h"
#include "platform/EntryIdentity.h"
#include "platform/EntryRemoval.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <atomic>

namespace rc {
namespace {

std::atomic<bool> g_relaunchRequested{false};

QString languageCaseName(AppLanguage language)
{
    switch (language) {
    case AppLanguage::system:
        return QStringLiteral("system");
    case AppLanguage::english:
        return QStringLiteral("english");
    case AppLanguage::korean:
        return QStringLiteral("korean");
    }
    return {};
}

// Whether the folder `inner` is the folder `outer` or lies inside it, by
// identity: the home folder reached through a link, or spelt with another
// letter case on a case-insensitive volume, is still found.
bool isSameOrBelow(const QString &inner, const QString &outer)
{
    const auto outerIdentity = platform::entryIdentity(outer);
    if (!outerIdentity)
        return false;
    const QString canonical = QFileInfo(inner).canonicalFilePath();
    QString at = canonical.isEmpty() ? QDir::cleanPath(QDir(inner).absolutePath()) : canonical;
    for (;;) {
        if (platform::entryIdentity(at) == outerIdentity)
            return true;
        const QString parent = QFileInfo(at).path();
        if (parent == at)
            return false;
        at = parent;
    }
}

} // namespace

AppFolderRemoval removeApplicationFolder(const QString &path, const QString &applicationId, const QString &homeFolder)
{
    if (path.isEmpty() || applicationId.isEmpty())
        return AppFolderRemoval::refusedNotApplicationFolder;
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(clean).fileName() != applicationId)
        return AppFolderRemoval::refusedNotApplicationFolder;
    const QString home = QDir::cleanPath(QDir(homeFolder).absolutePath());
    if (!homeFolder.isEmpty() && isSameOrBelow(home, clean))
        return AppFolderRemoval::refusedHomeFolder;
    const QFileInfo entry(clean);
    if (entry.isSymLink())
        return AppFolderRemoval::refusedSymbolicLink;
    if (!entry.exists())
        return AppFolderRemoval::absent;
    if (const auto removed = platform::removeEntry(clean); !removed) {
        logLine(QStringLiteral("❌ [Settings] 삭제 실패: %1 (errno %2)").arg(removed.error().path).arg(removed.error().code));
        return AppFolderRemoval::failed;
    }
    return AppFolderRemoval::removed;
}

SettingsActions::SettingsActions(AppPreferences &preferences, AnalyticsManager &analytics, MaintenanceTargets &targets,
                                 QObject *parent)
    : QObject(parent), m_preferences(preferences), m_analytics(analytics), m_targets(targets)
{
}

void SettingsActions::logLanguageChange(AppLanguage language)
{
    m_analytics.logEvent(AnalyticsEvent::settingsLanguageChanged, {{QStringLiteral("language"), languageCaseName(language)}});
}

void SettingsActions::resetAllWarnings()
{
    m_preferences.setAskBeforeMediaChangeApply(true);
    m_preferences.setAskBeforeExternalizeOriginal(true);
    m_preferences.setAskBeforeFixBrokenApply(true);
    m_preferences.setAskBeforeDeleteMedia(true);
    m_preferences.setAskBeforeRemoveLibrary(true);
    m_preferences.setAskBeforeRemoveMediaFolder(true);
}

QCoro::Task<> SettingsActions::deleteAllCache()
{
    m_analytics.logEvent(AnalyticsEvent::settingsCacheCleared);
    MaintenanceTargets &targets = m_targets;
    targets.perform(CacheDeletionStep::libraryStore);
    targets.perform(CacheDeletionStep::folderAnalyses);
    co_await targets.performAsync(CacheDeletionStep::metadataCache);
    for (CacheDeletionStep step :
         {CacheDeletionStep::duplicationTracker, CacheDeletionStep::fileAnalyses, CacheDeletionStep::duplicateFiles,
          CacheDeletionStep::globalFileUsage, CacheDeletionStep::folderStructures, CacheDeletionStep::symlinkSizes,
          CacheDeletionStep::pathCaches, CacheDeletionStep::page3Snapshots, CacheDeletionStep::relinkSnapshots,
          CacheDeletionStep::waveforms, CacheDeletionStep::reverseIndex, CacheDeletionStep::sameFilePairs})
        targets.perform(step);
    // The worker would otherwise write rows back from the libraries it still
    // had in hand while they are being deleted.
    const bool workerWasRunning = targets.isIdleWorkerRunning();
    targets.perform(CacheDeletionStep::stopIdleWorker);
    co_await targets.performAsync(CacheDeletionStep::indexRows);
    co_await targets.performAsync(CacheDeletionStep::fileRemovals);
    if (workerWasRunning)
        targets.perform(CacheDeletionStep::startIdleWorker);
    targets.perform(CacheDeletionStep::announceCleared);
    logLine(QStringLiteral("🗑️ [Settings] 전체 캐시 삭제 완료"));
}

void SettingsActions::resetAllStorage()
{
    for (int step = int(FactoryResetStep::raiseFactoryResetFlag); step <= int(FactoryResetStep::preferences); ++step)
        m_targets.perform(FactoryResetStep(step));

    const ApplicationFolders folders = m_targets.applicationFolders();
    const QString applicationId = QString::fromLatin1(kApplicationId);
    removeApplicationFolder(folders.storageFolder, applicationId, folders.homeFolder);
    removeApplicationFolder(folders.cacheFolder, applicationId, folders.homeFolder);
    if (!folders.timingLog.isEmpty() && QFileInfo(folders.timingLog).fileName() == QLatin1String("rk_perf_timing.log"))
        (void)platform::removeEntry(folders.timingLog);
    logLine(QStringLiteral("🗑️ [Settings] 초기화 완료 — 종료"));
    m_targets.terminate();
}

void SettingsActions::requestRelaunch()
{
    g_relaunchRequested.store(true);
    QCoreApplication::quit();
}

bool SettingsActions::isRelaunchRequested()
{
    return g_relaunchRequested.load();
}

} // namespace rc
