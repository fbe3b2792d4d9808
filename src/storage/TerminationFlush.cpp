#include "storage/TerminationFlush.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace rc {

namespace {
int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // Only async-signal-safe work here: wake the main thread through the pipe.
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}
} // namespace

TerminationFlush &TerminationFlush::shared()
{
    static TerminationFlush instance;
    return instance;
}

TerminationFlush::TerminationFlush()
{
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &TerminationFlush::flushAll);
}

void TerminationFlush::add(QObject *owner, std::function<void()> flush)
{
    m_entries.append(Entry{owner, std::move(flush)});
}

void TerminationFlush::flushAll()
{
    if (m_flushing)
        return;
    m_flushing = true;
    for (const Entry &entry : m_entries)
        if (entry.owner)
            entry.flush();
    m_flushing = false;
}

void TerminationFlush::installSignalHandlers()
{
    if (g_signalPipe[0] != -1)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [] {
        char byte;
        [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        // quit() emits aboutToQuit, which flushes.
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace rc
