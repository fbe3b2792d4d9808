#include "core/Log.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <map>

namespace rc {
namespace {

struct LogState {
    QMutex mutex;
    std::map<int, LogObserver> observers;
    int nextId = 1;
};

LogState &state()
{
    static LogState s;
    return s;
}

} // namespace

void logLine(const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    auto &s = state();
    QMutexLocker lock(&s.mutex);
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    for (const auto &[id, observer] : s.observers)
        observer(line);
}

int addLogObserver(LogObserver observer)
{
    auto &s = state();
    QMutexLocker lock(&s.mutex);
    const int id = s.nextId++;
    s.observers.emplace(id, std::move(observer));
    return id;
}

void removeLogObserver(int id)
{
    auto &s = state();
    QMutexLocker lock(&s.mutex);
    s.observers.erase(id);
}

} // namespace rc
