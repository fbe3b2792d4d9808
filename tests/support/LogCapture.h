#pragma once

#include "core/Log.h"

#include <QMutex>
#include <QStringList>

namespace rc::test {

// Collects every log line written while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        m_id = addLogObserver([this](const QString &line) {
            QMutexLocker lock(&m_mutex);
            m_lines.append(line);
        });
    }
    ~LogCapture() { removeLogObserver(m_id); }

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    QStringList linesContaining(const QString &part) const { return lines().filter(part); }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
    int m_id = 0;
};

} // namespace rc::test
