#pragma once

#include <QString>

#include <expected>
#include <memory>

namespace rc {

// The one rule every store follows for a file it could not read in full.
//
// A store reads its file once. A file that is unreadable as a whole (cut
// short, not JSON, not readable) leaves the store empty; a file with records
// that do not decode loads its good records and skips the others. Either
// way the store's next write would replace the file, and what was not read
// would be lost for good. So the store tells its keeper what its read found:
//  - recordsWereSkipped(n) logs one line naming the file and n, the number
//    of records skipped (the store logs each record's own fault besides);
//  - fileWasUnreadable() is for the whole file (the store logs why);
// and from then on, before the store's first write or removal of the file,
// keepBeforeReplacing() keeps the original once, beside itself, as
// "<name>.unreadable-<yyyyMMdd-HHmmss>" (keepUnreadableFileAside: a second
// name, so that a write that then fails still leaves the store its file).
// While it cannot be kept, the write is refused and the original stays.
// A file read in full, or a missing one, asks for nothing.
//
// Copies share one state: the store keeps one, the jobs on its writer
// thread take copies. Thread-safe.
class OriginalFileKeeper
{
public:
    // `tag` names the store in the log lines ("FCPLibraryStorage").
    OriginalFileKeeper(QString path, QString tag);

    void fileWasUnreadable() const;
    // Nothing is asked for when `count` is 0.
    void recordsWereSkipped(qsizetype count) const;

    // Right before the file is replaced or removed, on the writer thread in
    // order with the writes: keeps the original when a read asked for it and
    // the file is still there. An error when it could not be kept.
    std::expected<void, QString> keepBeforeReplacing() const;

    // The user removed the store's file: nothing is left to keep.
    void forget() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace rc
