#pragma once

#include "model/FCPLibraryInfo.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace rc {

class Clock;
class FCPLibraryStorageManager;
class LibraryEventBus;

// The library watcher's write-backs of what it measured into the library's
// stored record. Both wait until the store has read its file, so that a
// record not loaded yet is never taken for a missing one (and replaced by an
// empty one). One destroyed meanwhile (with the watcher that owns it) drops
// them: the store, the bus and the clock may have gone with it. Main thread.
class FCPLibraryRecordRefresh : public QObject
{
public:
    // Each must outlive this.
    FCPLibraryRecordRefresh(FCPLibraryStorageManager &store, LibraryEventBus &eventBus, Clock &clock,
                            QObject *parent = nullptr);
    Q_DISABLE_COPY(FCPLibraryRecordRefresh)

    QCoro::Task<> updateStoredRenderStats(FCPRenderStats stats, QString libraryPath);
    QCoro::Task<> updateStoredBasicInfo(FCPBasicInfo info, QString libraryPath);

private:
    FCPLibraryStorageManager &m_store;
    LibraryEventBus &m_eventBus;
    Clock &m_clock;
};

// A size text back to bytes, always in the C locale's number form; 0 when
// it cannot be read.
qint64 parseSizeText(const QString &text);

} // namespace rc
