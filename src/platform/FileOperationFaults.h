#pragma once

#include <QString>

#include <functional>

namespace rc::platform {

// The kinds of disk change the platform layer makes for the file operations.
enum class FileOperation { copy, rename, link, trash, remove };

// Which step of an operation is asked about, where an injector needs more
// than the kind (the copy's steps interleave when one file syncs while the
// next copies).
enum class FaultStep { other, open, chunk, writeback, sync, close, place };

struct FaultPoint {
    FileOperation operation = FileOperation::copy;
    FaultStep step = FaultStep::other;
    QString path; // the entry the step writes (a copy's destination)
};

// Test seam under every primitive that changes the disk (the copy, the
// no-replace move, link creation and replacement, the trash, the removal).
// Each primitive asks before each of its steps that can fail on a real disk
// (opening, each chunk, fsync, close, the rename into place...); a non-zero
// answer is taken as that step's errno and the step is not done, exactly as
// if the system call had failed. Without an injector every answer is 0.
int injectedFault(FileOperation operation);
int injectedFault(FileOperation operation, FaultStep step, const QString &path);

// The step being asked about, for an injector that looks at more than the
// kind. Valid inside the injector's call, on the asking thread.
const FaultPoint &currentFaultPoint();

using FaultInjector = std::function<int(FileOperation operation)>;
// Installs the injector for the whole process (an empty one removes it). Set
// it while no file operation runs.
void setFaultInjectorForTesting(FaultInjector injector);

} // namespace rc::platform
