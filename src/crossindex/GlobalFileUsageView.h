#pragma once

namespace rc {

// What the index tells the global file usage, which lives above it and
// installs itself at start-up; until then nobody is told. Main thread.
class GlobalFileUsageView
{
public:
    virtual ~GlobalFileUsageView() = default;

    // The index lost references: rebuild the used paths from its primary
    // keys (returns at once; the rebuild runs in the background).
    virtual void refreshFromIndex() = 0;
};

// The installed usage service, or nullptr. The installer keeps it alive
// until it installs nullptr again.
GlobalFileUsageView *globalFileUsageView();
void installGlobalFileUsageView(GlobalFileUsageView *view);

} // namespace rc
