#include "crossindex/MediaFoldersFirstPaintGateView.h"

#include "crossindex/FirstPaintYield.h"

#include <atomic>

namespace rc {
namespace {
std::atomic<MediaFoldersFirstPaintGateView *> g_mediaFoldersFirstPaintGateView{nullptr};

qint64 mediaFoldersActiveUntilMs()
{
    const MediaFoldersFirstPaintGateView *view = g_mediaFoldersFirstPaintGateView.load(std::memory_order_acquire);
    return view ? view->mediaFoldersActiveUntilMs() : 0;
}
} // namespace

MediaFoldersFirstPaintGateView *mediaFoldersFirstPaintGateView()
{
    return g_mediaFoldersFirstPaintGateView.load(std::memory_order_acquire);
}

void installMediaFoldersFirstPaintGateView(MediaFoldersFirstPaintGateView *view)
{
    g_mediaFoldersFirstPaintGateView.store(view, std::memory_order_release);
}

QCoro::Task<> yieldToMediaFoldersFirstPaint(Clock &clock, qint64 capMs)
{
    co_await yieldWhileGateOpen(clock, capMs, mediaFoldersActiveUntilMs);
}

} // namespace rc
