#pragma once

#include "core/Clock.h"
#include "shell/ShellPageServices.h"
#include "shell/StartupScreenSource.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <optional>

class QScreen;

namespace rc {

class AppPreferences;
class AuthenticatedContentView;
class Debouncer;

// The main window: black behind its content, dark, at least the minimum size
// the text size asks for (capped by the screen), the page switcher and the
// preview toggle in its toolbar. Its content is AuthenticatedContentView. It
// starts the restore the first time it is shown, follows the text size at
// once, and pauses the metadata preloading while the application is in the
// background (0.5 s after it became inactive, without stopping running jobs;
// at once, stopping them, when it was hidden) and resumes it when it is
// active again.
class ContentView : public QMainWindow
{
    Q_OBJECT

public:
    // `clock` times the pause after the application became inactive.
    ContentView(StartupScreenSource &bootstrap, AppPreferences &preferences, ShellPageServices services,
                Clock &clock = Clock::system(), QWidget *parent = nullptr);
    ~ContentView() override;

    AuthenticatedContentView *content() const { return m_content; }

    // 960 × 600 points times the text size's scale, each at most 95 % of the
    // screen's available size: the layout holds down to it.
    static QSize minimumWindowSize(double scale, std::optional<QSize> availableScreenSize);
    // The size of a first start, when no size of the user's is stored:
    // 1280 × 900 times the scale, each at most 95 % of the screen's.
    static QSize defaultWindowSize(double scale, std::optional<QSize> availableScreenSize);
    static constexpr int kMinimumWidth = 960;
    static constexpr int kMinimumHeight = 600;

    // The window's size after its minimum changed from `oldMinimum` to
    // `newMinimum`: a length held at the old minimum follows the new one
    // (so the window shrinks back after a smaller text size), a length the
    // user made larger stays, and none is below the new minimum.
    static QSize sizeAfterMinimumChange(QSize size, QSize oldMinimum, QSize newMinimum);

signals:
    // Once, after the window's content was first drawn.
    void firstPainted();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // Called on every change of the application's state.
    void handleApplicationStateChange(Qt::ApplicationState state);

private:
    void applyTextSize();

    AppPreferences &m_preferences;
    QPointer<StartupScreenSource> m_bootstrap;
    AuthenticatedContentView *m_content = nullptr;
    std::function<void(bool)> m_pausePreloading;
    std::function<void()> m_resumePreloading;
    std::unique_ptr<Debouncer> m_inactivePause;
    bool m_appeared = false;
    bool m_painted = false;
};

} // namespace rc
