#pragma once

#include "core/Clock.h"
#include "crossindex/ManagementFirstPaintGateView.h"
#include "crossindex/LibrariesFirstPaintGateView.h"
#include "crossindex/MediaFoldersFirstPaintGateView.h"

#include <QString>

namespace rc {

// What one page's first-paint gate records when the page is about to draw
// fresh content: a short window after the activation, the reason, and a
// running count of activations whose latest value the caller keeps as its
// token. The window never shrinks and the count only grows. Main thread.
class FirstPaintGate
{
public:
    explicit FirstPaintGate(Clock &clock) : m_clock(clock) {}
    virtual ~FirstPaintGate() = default;
    FirstPaintGate(const FirstPaintGate &) = delete;
    FirstPaintGate &operator=(const FirstPaintGate &) = delete;

    // Counts the activation, extends the window to now + `durationSeconds`
    // unless it already reaches further, keeps the reason; returns the new
    // token (the first activation gives 1; the count wraps, it never fails).
    qint64 activate(const QString &reason, double durationSeconds);
    // Closes the window at once when no activation came after the one that
    // returned `token`; a newer activation keeps its own window.
    void closeEarly(qint64 token, const QString &reason);

    // The end of the window in seconds since 1 January 2001 (0: never opened).
    double activeUntil() const { return m_activeUntil; }
    qint64 token() const { return qint64(m_token); }
    QString reason() const { return m_reason; }
    // The same end on the clock's monotonic milliseconds, for the background
    // work that gives way while a page draws.
    qint64 activeUntilMs() const { return m_activeUntilMs; }

private:
    Clock &m_clock;
    double m_activeUntil = 0;
    quint64 m_token = 0;
    QString m_reason;
    qint64 m_activeUntilMs = 0;
};

// Page 1's gate: the page 1 model, a library shown from the stored cache.
class Page1FirstPaintGate final : public FirstPaintGate, public LibrariesFirstPaintGateView
{
public:
    static constexpr double kCacheHitDuration = 0.8;
    // Installs itself as the index's view of page 1's gate.
    static Page1FirstPaintGate &shared();
    using FirstPaintGate::FirstPaintGate;
    ~Page1FirstPaintGate() override;
    qint64 librariesActiveUntilMs() const override { return activeUntilMs(); }
};

// Page 2's gate: the main window, page 2 chosen.
class Page2FirstPaintGate final : public FirstPaintGate, public MediaFoldersFirstPaintGateView
{
public:
    static constexpr double kTabSelectedDuration = 1.0;
    // Installs itself as the scans' view of page 2's gate.
    static Page2FirstPaintGate &shared();
    using FirstPaintGate::FirstPaintGate;
    ~Page2FirstPaintGate() override;
    qint64 mediaFoldersActiveUntilMs() const override { return activeUntilMs(); }
};

// Page 3's gate: the main window, page 3 chosen, and the page 3 model
// loading a library.
class Page3FirstPaintGate final : public FirstPaintGate, public ManagementFirstPaintGateView
{
public:
    static constexpr double kTabSelectedDuration = 1.0;
    static constexpr double kLibraryLoadDuration = 1.5;
    // Installs itself as the index's view of page 3's gate.
    static Page3FirstPaintGate &shared();
    using FirstPaintGate::FirstPaintGate;
    ~Page3FirstPaintGate() override;
    qint64 managementActiveUntilMs() const override { return activeUntilMs(); }
};

// The activation reasons the callers pass.
QString page1CacheHitReason(const QString &selectedLibraryPath); // "?" when none is selected
QString page2TabSelectedReason();
QString page3TabSelectedReason();
QString page3LoadReason(const QString &libraryPath);

} // namespace rc
