#pragma once

#include "appservices/HttpSession.h"
#include "appservices/UserDefaults.h"
#include "appservices/UpdateFeed.h"
#include "core/Clock.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

namespace rc {

class Debouncer;

// The application updater: reads the version feed (app/UpdateFeed.h) and
// says whether a newer version exists; the shell then tells the user and
// opens the version's page. It never downloads or runs anything.
//
// Its own settings, beside the preferences: "updateFeedURL" (text; no
// built-in host: with no absolute http or https URL there the updater is
// disabled and canCheckForUpdates stays false) and
// "automaticallyChecksForUpdates" (Boolean, default true: once started, the
// updater checks at once and then every 24 hours while the application
// runs). A feed larger than 64 KiB, an HTTP error or no answer within 30 s
// is a failed check. Main thread only.
class UpdateChecker : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::hours kAutomaticCheckInterval{24};
    static constexpr qint64 kMaxFeedBytes = 64 * 1024;

    // `settings` (and `clock`) must outlive the updater. `currentVersion` is
    // the running short version (AppVersionInfo).
    UpdateChecker(UserDefaults &settings, QString currentVersion, Clock &clock = Clock::system(),
                  QObject *parent = nullptr);
    ~UpdateChecker() override;
    Q_DISABLE_COPY_MOVE(UpdateChecker)

    QUrl feedUrl() const { return m_feedUrl; }

    // A feed is set, HTTP is there and no check is running.
    bool canCheckForUpdates() const;

    // Where the checks take their session from (makeHttpSession unless a
    // test says otherwise). Without one, the check that asked fails and the
    // updater then stays disabled: no check runs any more.
    void setHttpSessionMaker(HttpSessionMaker maker) { m_makeSession = std::move(maker); }

    // At launch: starts the automatic checks when they are switched on.
    void start();

    // A check the user asked for; ignored while canCheckForUpdates is false.
    void checkForUpdates();

    bool automaticallyChecksForUpdates() const;
    // Written at once. Switching on schedules the next automatic check one
    // interval from now; switching off cancels it.
    void setAutomaticallyChecksForUpdates(bool enabled);

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    // Every check ends in exactly one result, background checks included
    // (result.userInitiated tells them apart).
    void checkFinished(const rc::UpdateCheckResult &result);

private:
    void beginCheck(bool userInitiated);
    void finishCheck(UpdateCheckResult result);

    UserDefaults &m_settings;
    QString m_currentVersion;
    QUrl m_feedUrl;
    bool m_checking = false;
    bool m_withoutHttp = false;
    bool m_userInitiated = false;
    bool m_started = false;
    std::unique_ptr<Debouncer> m_nextAutomaticCheck;
    HttpSessionMaker m_makeSession = makeHttpSession;
    // Made with the first check. Last, so that it goes first: a check in
    // flight then reports to nobody.
    std::unique_ptr<HttpSession> m_network;
};

} // namespace rc
