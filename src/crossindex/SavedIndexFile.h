#pragma once

#include "core/Clock.h"
#include "crossindex/ReverseIndexPersistence.h"
#include "crossindex/SavedIndexForAdoption.h"
#include "storage/SerialFileWriter.h"

#include <QFuture>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace rc {

class Debouncer;

// The reverse index's file: its writes in order, the delayed write that
// many updates share, and a read started ahead of the load.
class SavedIndexFile
{
public:
    // `persist` runs once `delay` has passed since the last schedule().
    SavedIndexFile(const QString &path, std::chrono::milliseconds delay, std::function<void()> persist,
                   Clock &clock);
    ~SavedIndexFile();
    Q_DISABLE_COPY(SavedIndexFile)

    QString path() const { return m_writer.path(); }

    void schedulePersist();
    void cancelPersist();
    bool hasPendingPersist() const;

    // Starts reading the file now unless a read started ahead waits already.
    void prefetch();
    // The read started ahead, or a new one.
    QFuture<std::optional<SavedIndexForAdoption>> takeRead();
    // A read begun before the file goes must not be adopted after it.
    void dropPrefetch() { m_prefetched = {}; }

    QFuture<SerialFileWriter::Result> writeAsync(ReverseIndexPersistence::Snapshot snapshot);
    SerialFileWriter::Result writeNow(const ReverseIndexPersistence::Snapshot &snapshot);
    // In order with the writes already asked for, so none lands after it.
    void removeAsync();
    void waitForWrites() { m_writer.waitForIdle(); }

private:
    QFuture<std::optional<SavedIndexForAdoption>> readAsync() const;

    std::unique_ptr<Debouncer> m_persistDebouncer;
    SerialFileWriter m_writer;
    QFuture<std::optional<SavedIndexForAdoption>> m_prefetched;
};

} // namespace rc
