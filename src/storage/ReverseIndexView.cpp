#include "storage/ReverseIndexView.h"

#include <atomic>

namespace rc {
namespace {
std::atomic<ReverseIndexView *> g_view{nullptr};
}

ReverseIndexView *reverseIndexView()
{
    return g_view.load(std::memory_order_acquire);
}

void installReverseIndexView(ReverseIndexView *view)
{
    g_view.store(view, std::memory_order_release);
}

LibrarySnapshotID currentLibrarySnapshotID()
{
    const ReverseIndexView *view = reverseIndexView();
    return view ? view->currentSnapshotID() : LibrarySnapshotID{};
}

} // namespace rc
