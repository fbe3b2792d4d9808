#include "storage/TerminationFlush.h"

#include "core/Log.h"
#include "core/RunningOperations.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace rc {

namespace {
int g_signalPipe[2] = {-1, -1};

// How long the running file operations get to put their current file back
// before the process ends anyway (their journals then finish the rest at the
// next start): well inside the time a session's logout waits.
constexpr int kOperationsGraceMs = 5000;

void onSignal(int signal)
{
    // Only async-signal-safe work here: wake the main thread through the
    // pipe. A second signal while the flush runs (a flush that hangs on a
    // dead network volume) ends the process the default way.
    const int saved = errno;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    const char byte = char(signal);
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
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
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (!m_flushedForSignal)
                flushAll();
        });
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
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return;
    // A burst of signals never blocks the handler.
    ::fcntl(g_signalPipe[1], F_SETFL, ::fcntl(g_signalPipe[1], F_GETFL) | O_NONBLOCK);
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &byte, 1);
        const char *name = byte == SIGTERM ? "SIGTERM" : byte == SIGINT ? "SIGINT" : "signal";
        if (m_stopping)
            return;
        m_stopping = true;
        logLine(QStringLiteral("🛑 [App] %1: 대기 중인 저장을 기록하고 종료").arg(QLatin1String(name)));
        // A copy running now stops at its next chunk and takes its partial
        // away; the operation ends its step and its journal, which the
        // event loop lets it do for a bounded time.
        if (!RunningOperations::shared().cancelAllAndWait(kOperationsGraceMs))
            logLine(QStringLiteral("⚠️ [App] 실행 중인 파일 작업이 제때 끝나지 않음: 다음 시작 때 마무리"));
        // The one flush, here on the main thread, then the normal end; the
        // end's aboutToQuit finds nothing more to do.
        flushAll();
        m_flushedForSignal = true;
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace rc
