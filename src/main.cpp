#include "app/shell/ReelcaskApp.h"
#include "app/shell/SettingsActions.h"
#include "app/shell/StartupScreenSource.h"
#include "app/SecondaryInstance.h"
#include "core/Localizable.h"
#include "core/Log.h"
#include "mediafolders/MediaFoldersManager.h"
#include "monitored/MonitoredFoldersManager.h"
#include "wiring/ApplicationServices.h"

#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QPointer>
#include <QProcess>

#include <cmath>

namespace {

// The start-up restore until the bootstrap's own manager takes its place:
// the monitored folders, then the light restore of the media folders (the
// pages may draw from here), then their full restore; ready once both
// registries say they were restored.
class RegistryRestoreSource final : public rc::StartupScreenSource
{
public:
    Phase phase() const override { return m_phase; }
    double progress() const override { return m_progress; }
    QString message() const override { return m_message; }
    QStringList detailLines() const override { return m_detailLines; }
    bool hasBootstrapTask() const override { return m_running; }

    void startIfNeeded() override
    {
        if (rc::isSecondaryInstance() || m_phase != Phase::idle || m_running)
            return;
        run();
    }

    void retryAfterFailure() override
    {
        if (m_phase != Phase::failed)
            return;
        m_detailLines.clear();
        setPhase(Phase::idle);
        report(0, QStringLiteral("준비 중..."), {});
        startIfNeeded();
    }

    void cancel() override
    {
        if (!m_running)
            return;
        ++m_generation;
        m_running = false;
        setPhase(Phase::idle);
        report(0, QStringLiteral("준비 중..."), {});
    }

private:
    QCoro::Task<> run()
    {
        const quint64 generation = ++m_generation;
        QPointer<RegistryRestoreSource> self(this);
        m_running = true;
        m_detailLines.clear();
        setPhase(Phase::loading);
        report(0, QStringLiteral("초기화 시작..."), rc::localized(QStringLiteral("초기화 시작")));

        report(0.05, rc::localized(QStringLiteral("모니터링 폴더 복원 중...")), {});
        co_await rc::MonitoredFoldersManager::shared().bootstrapLoad();
        if (!self || generation != m_generation)
            co_return;

        report(0.1, rc::localized(QStringLiteral("미디어 폴더 복원 중...")),
               rc::localized(QStringLiteral("미디어 폴더 경량 복원 시작")));
        co_await rc::MediaFoldersManager::shared().restoreLightweight(
            [self, generation](QString message, QString detail, double fraction) -> QCoro::Task<> {
                if (self && generation == self->m_generation)
                    self->report(0.1 + 0.1 * std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0),
                                 rc::localized(message), detail.isEmpty() ? QString() : rc::localized(detail));
                co_return;
            });
        if (!self || generation != m_generation)
            co_return;
        report(0.2, rc::localized(QStringLiteral("메인 UI 표시 준비 완료")), {});
        setPhase(Phase::partiallyReady);

        co_await rc::MediaFoldersManager::shared().restoreFull();
        if (!self || generation != m_generation)
            co_return;

        m_running = false;
        const bool restored = rc::MonitoredFoldersManager::shared().didBootstrapLoad() &&
                              rc::MediaFoldersManager::shared().didBootstrapLoad() &&
                              rc::MediaFoldersManager::shared().didLoadFoldersStorage();
        if (!restored) {
            report(m_progress, rc::localized(QStringLiteral("복원 검증에 실패했습니다. 다시 시도해 주세요.")), {});
            setPhase(Phase::failed);
            co_return;
        }
        report(1.0, rc::localized(QStringLiteral("복원 완료")), rc::localized(QStringLiteral("복원 완료")));
        setPhase(Phase::ready);
    }

    void report(double progress, const QString &message, const QString &detail)
    {
        m_progress = progress;
        m_message = message;
        if (!detail.isEmpty() && (m_detailLines.isEmpty() || m_detailLines.last() != detail)) {
            m_detailLines.append(detail);
            while (m_detailLines.size() > 120)
                m_detailLines.removeFirst();
        }
        emit stateChanged();
    }

    void setPhase(Phase phase)
    {
        if (phase == m_phase)
            return;
        m_phase = phase;
        emit phaseChanged(phase);
        emit stateChanged();
    }

    Phase m_phase = Phase::idle;
    double m_progress = 0;
    QString m_message = QStringLiteral("준비 중...");
    QStringList m_detailLines;
    bool m_running = false;
    quint64 m_generation = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    int status = 0;
    {
        rc::ReelcaskApp app(application);
        const bool primary = app.launch();
        app.openUrlsWhenRunning(rc::ReelcaskApp::launchUrlsFrom(QApplication::arguments()));
        if (!primary)
            return QApplication::exec();
        rc::installApplicationServices();
        RegistryRestoreSource restore;
        app.showMainWindow(restore);
        status = QApplication::exec();
    }
    // After the single-instance channel has closed, so that the new copy
    // becomes the primary one.
    if (rc::SettingsActions::isRelaunchRequested())
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    return status;
}
