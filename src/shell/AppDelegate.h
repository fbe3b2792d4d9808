#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace rc::platform {
class SingleInstanceChannel;
}

namespace rc {

// Makes sure only one copy of the application works. At launch it looks for
// a copy already running (the single-instance channel); finding one, this
// copy becomes the secondary instance: it shows no window, configures no
// analytics, starts no restore, asks the first copy to come forward and quits
// 1.5 s later. The "reelcask" URLs it was asked to open in that time are
// handed to the first copy, and it quits when the first copy has taken them,
// at most 3.0 s later. The first copy listens, comes forward when a second
// copy starts and when one of its own URLs arrives.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kSecondaryExitDelay{1500};
    static constexpr std::chrono::milliseconds kHandOverLimit{3000};
    static constexpr char kUrlScheme[] = "reelcask";

    struct Hooks {
        // Ends the process's event loop with the status (QCoreApplication::exit).
        std::function<void(int status)> exit;
        // The main window to the front (shown again when it was hidden).
        std::function<void()> bringForward;
        // After launch, in the primary instance: the analytics client.
        std::function<void()> configureAnalytics;
        // Set when another copy holds the storage folder (with another
        // runtime folder, so on another channel): who it is, in a few words.
        // The channel then is that copy's; a copy it cannot reach quits
        // saying so, rather than write the same stores beside it.
        std::optional<QString> storageHeldBy;
        // Says why this copy quits where the user sees it, then calls `then`.
        std::function<void(const QString &why, std::function<void()> then)> tellWhyItQuits;
    };

    AppDelegate(platform::SingleInstanceChannel &channel, Hooks hooks, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Before the window exists. Returns whether this copy is the secondary
    // instance (isSecondaryInstance() then says so too).
    bool applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // A copy asked to come forward: with a visible window nothing changes;
    // otherwise the first window comes back. Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // URLs the copy was asked to open (its command line, or a second copy's).
    void openUrls(const QStringList &urls);
    // Secondary only; always ends the process, at once or after the hand-over.
    void forwardToPrimaryInstance(const QStringList &urls);

    // Whether `url` is one of the application's own: "reelcask:" exactly, in
    // this case, followed by the rest of a valid URL.
    static bool isOwnSchemeUrl(const QString &url);

private:
    void end(int status);

    platform::SingleInstanceChannel &m_channel;
    Hooks m_hooks;
    bool m_hasPrimary = false;
    QTimer m_secondaryExit;
    QTimer m_handOverLimit;
    bool m_handingOver = false;
    bool m_ended = false;
};

} // namespace rc
