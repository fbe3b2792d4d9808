#pragma once

#include <QFuture>

#include <functional>

namespace rc::platform {

// What the start-up keeps back until the main window's first frame is done:
// the threads that read the stores, the mount watcher's thread, and the
// sweeps of what killed writes left. Started before that frame, each of them
// cost the frame itself (a thread's creation, its stack and page faults, the
// kernel's memory map lock shared with the GUI thread), and none of them has
// anything to show in it.
//
// Nothing is held unless the program holds the gate (main() does, before it
// makes any service): in every other process, the tests' among them, work
// runs when it is given.
class FirstFrameGate
{
public:
    // From now until open(), work given here waits.
    static void hold();
    // Runs what waited, in the order it came, on the calling thread (the
    // GUI thread, after the first frame); from then on work runs at once.
    static void open();
    static bool isHeld();

    // Runs `work` now when the gate is not held, else in open().
    static void afterFirstFrame(std::function<void()> work);
    // Finished when the gate is not held (at once) or once it opens; a
    // coroutine awaits it before its first worker is started.
    static QFuture<void> opened();
};

} // namespace rc::platform
