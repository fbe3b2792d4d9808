#pragma once

// The longest the main thread went between two ticks of a timer, while the
// meter lives: every benchmark that promises a window that keeps answering
// reads its figure here.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace rc::bench {

class StallMeter
{
public:
    // `onGap` (when given) hears every gap, in ms, as its tick arrives.
    explicit StallMeter(int intervalMs = 1, std::function<void(double)> onGap = {})
    {
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this, onGap = std::move(onGap)] {
            const double gap = double(m_sinceTick.nsecsElapsed()) / 1e6;
            if (onGap)
                onGap(gap);
            m_longest = std::max(m_longest, gap);
            m_sinceTick.restart();
        });
        m_sinceTick.start();
        m_timer.start();
    }
    double longestMs() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_longest = 0;
};

} // namespace rc::bench
