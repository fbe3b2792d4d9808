#pragma once

#include <QtGlobal>

#include <atomic>

namespace rc {

// Entries scanned and directories that could not be listed, over one scan of
// a folder and every worker it uses. An increment and the read of the new
// value are one atomic step, so each thousandth count is reported by exactly
// one worker however many count at once (a worker that adds several entries
// at once reports the thousands its step passed).
class ScanProgressCounter
{
public:
    // The new count.
    qint64 addEntry() { return addEntries(1); }
    qint64 addEntries(qint64 entries) { return m_count.fetch_add(entries, std::memory_order_relaxed) + entries; }
    void addError() { m_errorCount.fetch_add(1, std::memory_order_relaxed); }
    qint64 count() const { return m_count.load(std::memory_order_relaxed); }
    qint64 errorCount() const { return m_errorCount.load(std::memory_order_relaxed); }

private:
    std::atomic<qint64> m_count{0};
    std::atomic<qint64> m_errorCount{0};
};

} // namespace rc
