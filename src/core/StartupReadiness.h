#pragma once

namespace rc {

// What the services below the start-up bootstrap (file operations, relinks)
// read of its state; the bootstrap installs its manager as the view. Until
// one is installed nothing counts as ready. Main thread.
class StartupReadinessView
{
public:
    virtual ~StartupReadinessView() = default;
    // The folder lists are back: the pages may show and act on them.
    virtual bool isMainUIReady() const = 0;
    // The whole restore finished, the usage state included: only now may a
    // deletion trust "unused" (while the usage state is still loading, every
    // file looks unused).
    virtual bool allowsDestructiveActions() const = 0;
};

StartupReadinessView *startupReadinessView();
void installStartupReadinessView(StartupReadinessView *view);

// The installed view's answers; false while none is installed.
bool isMainUIReady();
bool destructiveActionsAllowed();

} // namespace rc
