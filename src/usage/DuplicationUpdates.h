#pragma once

#include "core/Clock.h"
#include "usage/DuplicationRecords.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <type_traits>

namespace rc {

// Recording and forgetting where files were seen, for the duplicate
// tracker. The operations are called on the main thread and applied on one
// update thread of their own, one after another in the order they were
// called, so that a removal called before a record never takes the record's
// location away (a refresh forgets its folder and then records what the new
// scan found); a single record lands at once when nothing called before it
// is still on its way. Each item takes the records' lock once, so lookups on
// other threads run between the items of a batch. Once an operation has
// landed, `landed` is called on the main thread (the tracker schedules its
// write) and the operation's task finishes.
//
// The entry limit: a batch record that leaves more than kMaxEntries records
// trims the map towards kTrimmedEntryCount by records seen in one place
// only; a record with two locations or more is never dropped by the limit.
class DuplicationUpdates : public QObject
{
public:
    static constexpr qsizetype kMaxEntries = 50000;
    static constexpr qsizetype kTrimmedEntryCount = 40000;

    DuplicationUpdates(DuplicationRecords &records, Clock &clock, std::function<void()> landed,
                       QObject *parent = nullptr);
    // Waits for the operations on their way: they use the records.
    ~DuplicationUpdates() override;

    // (The batch operations hand their arguments to their coroutines as
    // named values: GCC 12 destroys a temporary passed straight to a
    // coroutine's by-value parameter twice.)
    void recordLocation(const FileIdentity &identity, const FileLocation &location);
    QCoro::Task<> recordLocations(const QList<IdentifiedLocation> &pairs) { return runRecordLocations(pairs); }
    QCoro::Task<> removeIdentities(const QList<FileIdentity> &identities) { return runRemoveIdentities(identities); }
    QCoro::Task<> removeLocations(const QList<LocationRemoval> &items) { return runRemoveLocations(items); }
    // Every location at the folder's path or below "<path>/". The number of
    // locations removed.
    QCoro::Task<qsizetype> removeLocationsUnderFolder(const QString &folderPath)
    {
        return runRemoveLocationsUnderFolder(folderPath);
    }
    // Every location inside a library bundle.
    QCoro::Task<qsizetype> purgeInBundleLocations();

    // Blocks until every operation called so far has landed.
    void waitForUpdates();

private:
    struct MatchRemoval {
        qsizetype removed = 0;
        bool changed = false;
    };
    // Runs `job(generation)` on the update thread after every operation
    // issued before it; `generation` is the clear generation at the call.
    template<typename Job>
    QFuture<std::invoke_result_t<Job, quint64>> issue(Job job);
    // On the update thread.
    void applyRecordLocations(const QList<IdentifiedLocation> &pairs, const QDateTime &now, quint64 generation);
    template<typename Matches>
    MatchRemoval removeMatchingLocations(const Matches &matches, quint64 generation);
    // On the update thread, taking the lock in steps.
    void enforceEntryLimit(quint64 generation);
    // Back on the main thread once the removal landed.
    QCoro::Task<qsizetype> finishMatchRemoval(QFuture<MatchRemoval> removing);

    QCoro::Task<> runRecordLocations(QList<IdentifiedLocation> pairs);
    QCoro::Task<> runRemoveIdentities(QList<FileIdentity> identities);
    QCoro::Task<> runRemoveLocations(QList<LocationRemoval> items);
    QCoro::Task<qsizetype> runRemoveLocationsUnderFolder(QString folderPath);

    DuplicationRecords &m_records;
    Clock &m_clock;
    std::function<void()> m_landed;
    // Operations issued and not yet landed (touched on both threads).
    std::atomic<int> m_pendingUpdates{0};
    // One thread: the operations land in the order they were issued.
    QThreadPool m_updates;
};

} // namespace rc
