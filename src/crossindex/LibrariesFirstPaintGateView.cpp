#include "crossindex/LibrariesFirstPaintGateView.h"

#include "crossindex/FirstPaintYield.h"

#include <atomic>

namespace rc {
namespace {
std::atomic<LibrariesFirstPaintGateView *> g_librariesFirstPaintGateView{nullptr};

qint64 librariesActiveUntilMs()
{
    const LibrariesFirstPaintGateView *view = g_librariesFirstPaintGateView.load(std::memory_order_acquire);
    return view ? view->librariesActiveUntilMs() : 0;
}
} // namespace

LibrariesFirstPaintGateView *librariesFirstPaintGateView()
{
    return g_librariesFirstPaintGateView.load(std::memory_order_acquire);
}

void installLibrariesFirstPaintGateView(LibrariesFirstPaintGateView *view)
{
    g_librariesFirstPaintGateView.store(view, std::memory_order_release);
}

QCoro::Task<> yieldToLibrariesFirstPaint(Clock &clock, qint64 capMs)
{
    co_await yieldWhileGateOpen(clock, capMs, librariesActiveUntilMs);
}

} // namespace rc
