#include "storage/ReverseIndexView.h"

#include <atomic>

namespace rc {
namespace {
std::atomic<ReverseIndexView *> g_reverseIndexView{nullptr};
}

ReverseIndexView *reverseIndexView()
{
    return g_reverseIndexView.load(std::memory_order_acquire);
}

void installReverseIndexView(ReverseIndexView *view)
{
    g_reverseIndexView.store(view, std::memory_order_release);
}

LibrarySnapshotID currentLibrarySnapshotID()
{
    const ReverseIndexView *view = reverseIndexView();
    return view ? view->currentSnapshotID() : LibrarySnapshotID{};
}

} // namespace rc
