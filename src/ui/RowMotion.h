#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace rc {

class Clock;

// The one timer behind everything that moves in a list or a panel: page 2's
// spinners, stage lines' ellipses, chevrons' turns and entering rows, page
// 3's fading highlights and banners. Painting a moving part notes its row
// (any key the owner names); each frame repaints the rows noted since the
// last one, so the timer runs only while something moving is on screen and
// stops at the first frame that finds none. Phases are read from the clock,
// so a test steps the clock and calls tick() itself.
class RowMotion final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFrameMs = 33;
    // The chevrons' turns: 0.2 s for a root folder, 0.15 s for a subfolder.
    static constexpr qint64 kRootTurnMs = 200;
    static constexpr qint64 kSubfolderTurnMs = 150;
    // The expansion changes made from the keyboard and the header's expand
    // and collapse buttons.
    static constexpr qint64 kExpansionChangeMs = 200;
    // A row entering inside a change starts drawn this share of its height
    // above its place.
    static constexpr double kEntryLift = 0.5;

    // Where a row that entered inside an animated change is drawn now.
    struct Entry {
        double opacity = 1.0;
        double lift = 0.0; // share of the row's height above its place
    };

    // Rows that left inside an animated change: what they showed fades out
    // while the rows that followed them, from `row` on, slide up from below
    // it, `offset` pixels above their place now.
    struct Departure {
        int row = 0;
        double opacity = 0.0;
        double offset = 0.0;
    };

    // An animated change, open for as long as it lives: the rows that enter
    // meanwhile fade and slide in over its duration. The changes run
    // synchronously, so the rows they bring enter before it closes; an inner
    // change keeps the outer one's duration.
    class Change
    {
    public:
        Change(RowMotion &motion, qint64 durationMs);
        ~Change();
        Change(const Change &) = delete;
        Change &operator=(const Change &) = delete;

    private:
        RowMotion &m_motion;
    };

    RowMotion(Clock &clock, std::function<void(const QSet<QString> &rowIds)> repaint, QObject *parent = nullptr);

    // The row `rowId` draws a moving part now.
    void noteMoving(const QString &rowId);
    // Milliseconds since the motion (re)started: the spinners' and the
    // ellipses' common phase.
    qint64 elapsedMs() const;
    // The chevron's turn in degrees (0 pointing right, 90 down) for a row
    // whose expansion is `expanded` now: a change glides over `durationMs`,
    // eased in and out, unless the desktop asks for reduced motion; the
    // first sight of a row does not glide.
    double chevronAngle(const QString &rowId, bool expanded, qint64 durationMs);
    // The same glide for anything that goes between two states: 1 when `on`
    // has rested, 0 when off, eased in and out over `durationMs` after a
    // change; the first sight of a key does not glide.
    double level(const QString &key, bool on, qint64 durationMs);
    // The row `rowId` has entered: it fades and slides in when a change is
    // open and the desktop does not ask for reduced motion.
    void noteEntered(const QString &rowId);
    bool isChangeOpen() const { return m_changeDepth > 0; }
    // Whether any row may still be entering: the paint's cheap test before
    // it looks its row up.
    bool hasEntries();
    Entry entry(const QString &rowId);
    // The rows from `row` on left, `height` pixels of them on screen: noted
    // when a change is open and the desktop does not ask for reduced motion.
    // Answers whether it will be drawn.
    bool noteDeparted(int row, double height);
    // A later change of the rows, a scroll or a resize: the picture would
    // lie, so the departure ends at once.
    void cancelDeparture() { m_departure.reset(); }
    bool hasDeparture() const { return m_departure.has_value(); }
    std::optional<Departure> departure();
    // The key repainted while a departure runs: no row's id.
    static QString departureKey() { return QStringLiteral(":departure"); }
    bool isRunning() const { return m_timer.isActive(); }
    // One frame.
    void tick();

private:
    struct Turn {
        bool expanded = false;
        std::optional<qint64> changedMs; // none: at rest
    };
    Clock &m_clock;
    std::function<void(const QSet<QString> &)> m_repaint;
    QTimer m_timer;
    QSet<QString> m_seen;
    qint64 m_startMs = 0;
    QHash<QString, Turn> m_turns; // the keys of chevronAngle() and level()
    struct Entering {
        qint64 startMs = 0;
        qint64 durationMs = 0;
    };
    QHash<QString, Entering> m_entering;
    qint64 m_enteringEndMs = 0; // when the last one rests
    struct Leaving {
        int row = 0;
        double height = 0.0;
        qint64 startMs = 0;
        qint64 durationMs = 0;
    };
    std::optional<Leaving> m_departure;
    int m_changeDepth = 0;
    qint64 m_changeMs = 0;
};

} // namespace rc
