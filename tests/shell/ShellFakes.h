#pragma once

#include "appservices/AppMenuCommandBus.h"
#include "appservices/KeyboardListNavigator.h"
#include "shell/ShellPageServices.h"
#include "shell/StartupScreenSource.h"

#include <QPalette>
#include <QStringList>
#include <QWidget>

namespace rc::test {

// A start-up restore the test moves by hand.
class ManualStartupSource final : public StartupScreenSource
{
public:
    Phase phase() const override { return m_phase; }
    double progress() const override { return m_progress; }
    QString message() const override { return m_message; }
    QStringList detailLines() const override { return m_details; }
    bool hasBootstrapTask() const override { return m_running; }
    void startIfNeeded() override
    {
        ++starts;
        if (m_phase == Phase::idle)
            setPhase(Phase::loading);
    }
    void retryAfterFailure() override { ++retries; }
    void cancel() override { ++cancels; }

    void setPhase(Phase phase)
    {
        m_phase = phase;
        emit phaseChanged(phase);
        emit stateChanged();
    }
    void report(double progress, const QString &message, const QStringList &details, bool running = true)
    {
        m_progress = progress;
        m_message = message;
        m_details = details;
        m_running = running;
        emit stateChanged();
    }

    int starts = 0;
    int retries = 0;
    int cancels = 0;

private:
    Phase m_phase = Phase::idle;
    double m_progress = 0;
    QString m_message = QStringLiteral("준비 중...");
    QStringList m_details;
    bool m_running = false;
};

// A page model that writes down every call the key routing makes of it.
class RecordingPageModel final : public KeyboardSectionRoutable
{
public:
    RecordingPageModel(QString name, QStringList &calls, Clock &clock = Clock::system())
        : navigator(clock), m_name(std::move(name)), m_calls(calls)
    {
        navigator.setItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        navigator.onSettled = [this](const QString &id) { m_calls.append(QStringLiteral("settled:") + id); };
    }

    bool handleArrowKey(ArrowDirection direction, bool extend) override
    {
        m_calls.append(QStringLiteral("arrow:%1:%2").arg(int(direction)).arg(int(extend)));
        if (direction == ArrowDirection::down)
            navigator.selectNext();
        if (direction == ArrowDirection::up)
            navigator.selectPrevious();
        return acceptsKeys;
    }
    bool handleSpaceKey() override
    {
        m_calls.append(QStringLiteral("space"));
        return acceptsKeys;
    }
    bool hasFullScreenCandidate() const override { return candidate; }
    void toggleFullScreenRequest() override { m_calls.append(QStringLiteral("fullscreen:") + m_name); }
    bool isMediaSectionActive() const override { return mediaSection; }
    void selectAllVisibleFiles() override { m_calls.append(QStringLiteral("selectAll")); }
    QList<SettlingNavigator *> settlingNavigators() const override
    {
        return {const_cast<KeyboardListNavigator<QString> *>(&navigator)};
    }

    bool acceptsKeys = true;
    bool candidate = false;
    bool mediaSection = false;
    KeyboardListNavigator<QString> navigator;

private:
    QString m_name;
    QStringList &m_calls;
};

// A page screen painted in one colour, so a grab shows which page is drawn.
class ColouredScreen final : public QWidget
{
public:
    ColouredScreen(PageTab page, QColor colour) : page(page)
    {
        setObjectName(QStringLiteral("screen_") + pageTabText(page));
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, colour);
        setPalette(palette);
    }
    PageTab page;
};

inline QColor colourOf(PageTab page)
{
    switch (page) {
    case PageTab::page1:
        return QColor(200, 40, 40);
    case PageTab::page2:
        return QColor(40, 200, 40);
    case PageTab::page3:
        return QColor(40, 40, 200);
    }
    return {};
}

// Page services whose every effect lands in `calls`.
inline ShellPageServices recordingPageServices(QStringList &calls, std::array<RecordingPageModel *, 3> &models,
                                               Clock &clock = Clock::system())
{
    ShellPageServices services;
    for (PageTab page : allPageTabs()) {
        auto model = std::make_shared<RecordingPageModel>(pageTabText(page), calls, clock);
        models[int(page)] = model.get();
        services.models[int(page)] = model;
    }
    services.makeScreen = [&calls](PageTab page, KeyboardSectionRoutable &) -> QWidget * {
        calls.append(QStringLiteral("built:") + pageTabText(page));
        return new ColouredScreen(page, colourOf(page));
    };
    services.addMediaFolders = [&calls](QStringList folders) -> QCoro::Task<> {
        calls.append(QStringLiteral("add:") + folders.join(QLatin1Char(',')));
        co_return;
    };
    services.pickFolders = [&calls](QString) -> QCoro::Task<std::optional<QStringList>> {
        calls.append(QStringLiteral("picker"));
        co_return std::nullopt;
    };
    services.filterICloudFolders = [](QStringList folders) {
        return [](QStringList given) -> QCoro::Task<QStringList> { co_return given; }(std::move(folders));
    };
    services.activatePage2FirstPaintGate = [&calls] { calls.append(QStringLiteral("gate:page2")); };
    services.activatePage3FirstPaintGate = [&calls] { calls.append(QStringLiteral("gate:page3")); };
    services.cancelMetadataPreloading = [&calls] { calls.append(QStringLiteral("cancelPreloading")); };
    services.leavePage3 = [&calls] { calls.append(QStringLiteral("leave:page3")); };
    services.pauseMetadataPreloading = [&calls](bool cancelActive) {
        calls.append(cancelActive ? QStringLiteral("pause:cancel") : QStringLiteral("pause:keep"));
    };
    services.resumeMetadataPreloading = [&calls] { calls.append(QStringLiteral("resume")); };
    services.menuCommands = &AppMenuCommandBus::shared();
    return services;
}

} // namespace rc::test
