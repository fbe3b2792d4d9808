#pragma once

#include "storage/PerFileStore.h"

#include "core/Log.h"
#include "core/VolumePaths.h"
#include "storage/StorageFacade.h"
#include "storage/VolumeKeyedRecords.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {

template<typename R>
PerFileStore<R>::PerFileStore(const QString &fileName, const QString &tag, const QString &storeName, OnLoad onLoad)
    : m_path(storageFileURL(fileName)),
      m_storeName(storeName),
      m_onLoad(onLoad),
      m_writer(m_path, tag, storeName + QStringLiteral(" 저장 실패: "))
{
}

template<typename R>
PerFileStore<R>::~PerFileStore()
{
    m_writer.waitForIdle();
    QMutexLocker lock(&m_lock);
    m_load.waitIfRunning();
}

// ---- loading -------------------------------------------------------------------

template<typename R>
typename PerFileStore<R>::LoadOutcome PerFileStore<R>::loadFromDisk(const QString &path, const QString &storeName,
                                                                    LoadRoad road)
{
    LoadOutcome outcome;
    outcome.read = readRecordFile<R>(path, [&storeName](const QString &key, const json::DecodeError &error) {
        logLine(QStringLiteral("⚠️ %1 항목 건너뜀: %2 (%3)").arg(storeName, key, error.toString()));
    });
    if (outcome.read.status == RecordFileRead<R>::Status::unreadable) {
        logLine(storeName
                + (road == LoadRoad::synchronous ? QStringLiteral(" 로드 실패: ") : QStringLiteral(" 비동기 로드 실패: "))
                + outcome.read.error);
        return outcome;
    }
    outcome.migrated =
        migrateToVolumeKeys(outcome.read.records, QStringLiteral("🔄 ") + storeName + QStringLiteral(" 마이그레이션 완료: "));
    outcome.keysChanged = keysChanged(outcome.read.records, outcome.migrated);
    return outcome;
}

template<typename R>
void PerFileStore<R>::installLoadedLocked(const LoadOutcome &outcome)
{
    if (outcome.read.status == RecordFileRead<R>::Status::unreadable)
        m_writer.original().fileWasUnreadable();
    else
        m_writer.original().recordsWereSkipped(outcome.read.skipped);
    if (m_onLoad == OnLoad::replaceSaved || !m_memory) {
        m_memory = outcome.migrated;
    } else {
        // Records saved before the load are newer than the file's.
        for (auto it = outcome.migrated.cbegin(); it != outcome.migrated.cend(); ++it)
            if (!m_memory->contains(it.key()))
                m_memory->insert(it.key(), it.value());
    }
    m_hasLoadedFromDisk = true;
}

template<typename R>
void PerFileStore<R>::ensureLoadedLocked()
{
    if (m_hasLoadedFromDisk)
        return;
    if (m_load.isRunning()) {
        // A background load is reading the file: take its result rather than
        // reading a second time, so the two never both install. It touches
        // none of the store, so waiting for it with the lock held cannot
        // deadlock.
        installLoadedLocked(m_load.takeRunning());
        return;
    }
    const LoadOutcome outcome = loadFromDisk(m_path, m_storeName, LoadRoad::synchronous);
    installLoadedLocked(outcome);
    if (outcome.keysChanged)
        writeLocked();
}

template<typename R>
QCoro::Task<typename PerFileStore<R>::Records> PerFileStore<R>::loadAsync(QPointer<QObject> owner)
{
    for (;;) {
        typename InFlightLoad<LoadOutcome>::Ticket ticket;
        {
            QMutexLocker lock(&m_lock);
            if (m_hasLoadedFromDisk && m_memory) {
                // QCoro's return_value moves from a non-const lvalue: hand it a copy.
                Records copy = *m_memory;
                co_return copy;
            }
            ticket = m_load.join([this] {
                return QtConcurrent::run(&PerFileStore::loadFromDisk, m_path, m_storeName, LoadRoad::background);
            });
        }
        const LoadOutcome outcome = co_await ticket.future;
        if (!owner)
            co_return Records{};
        QMutexLocker lock(&m_lock);
        if (!m_load.finish(ticket))
            continue; // deleted or reset while reading: what was read is gone
        // A save that came first already took this load's result (and added
        // its record): installing it again would drop that record.
        if (!m_hasLoadedFromDisk)
            installLoadedLocked(outcome);
        co_return m_memory.value_or(outcome.migrated);
    }
}

// ---- writing and lookups -------------------------------------------------------------

template<typename R>
void PerFileStore<R>::writeLocked()
{
    if (m_factoryResetInProgress.load())
        return;
    m_writer.write([snapshot = m_memory.value_or(Records{})] { return encodeRecordFile(snapshot); });
}

template<typename R>
std::optional<R> PerFileStore<R>::recordUnder(const QString &key) const
{
    QMutexLocker lock(&m_lock);
    if (!m_memory)
        return std::nullopt;
    const auto it = m_memory->constFind(key);
    if (it == m_memory->cend())
        return std::nullopt;
    return *it;
}

template<typename R>
template<typename Valid>
std::optional<R> PerFileStore<R>::validRecordFor(const QString &fileURL, Valid isValid) const
{
    {
        QMutexLocker lock(&m_lock);
        if (!m_hasLoadedFromDisk)
            return std::nullopt;
    }
    if (const std::optional<QString> key = makeVolumeKey(fileURL)) {
        if (auto record = recordUnder(*key); record && isValid(*record))
            return record;
    }
    if (auto record = recordUnder(fileURL); record && isValid(*record))
        return record;
    return std::nullopt;
}

// ---- clearing ---------------------------------------------------------------------

template<typename R>
void PerFileStore<R>::deleteFile()
{
    QMutexLocker lock(&m_lock);
    m_memory.reset();
    m_hasLoadedFromDisk = false;
    m_load.invalidate();
    // A write already queued would put the file back after the removal.
    m_writer.waitForIdle();
    m_writer.original().forget();
    QFile::remove(m_path);
}

template<typename R>
void PerFileStore<R>::prepareForFactoryReset()
{
    QMutexLocker lock(&m_lock);
    m_factoryResetInProgress.store(true);
    m_memory.reset();
    m_hasLoadedFromDisk = false;
    m_load.invalidate();
}

} // namespace rc
