#pragma once

#include "library/FCPLibraryFacts.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace rc {

class TimeBoundedRunner;

// The file-system dates of the libraries (or folders) that stand for the
// monitored folders in a date order and that the library store holds no
// record of. In memory only; a path read once keeps its dates (absent ones
// too: a failed or timed-out read) until the folder is removed. Main thread;
// the reads run on the runner's threads.
class SupplementalDateCache : public QObject
{
    Q_OBJECT
public:
    using Dates = FCPLibraryAnalyzer::FileDates;
    using ReadDates = std::function<Dates(const QString &path)>;

    SupplementalDateCache(TimeBoundedRunner &runner, ReadDates readDates, std::chrono::milliseconds bound,
                          QObject *parent = nullptr);

    const QHash<QString, Dates> &entries() const { return m_entries; }
    bool contains(const QString &path) const { return m_entries.contains(path); }
    // Raised by 1 for each merged batch; only grows.
    qint64 version() const { return m_version; }

    // Reads the dates of `paths` off the main thread and merges them in one
    // batch, replacing entries already there. Calls are not merged: a second
    // call for the same paths reads them again and raises the version again.
    void read(QStringList paths);
    // Nothing is published.
    void remove(const QString &path) { m_entries.remove(path); }

signals:
    void versionChanged(qint64 version);

private:
    QCoro::Task<> readAndMerge(QStringList paths);

    TimeBoundedRunner &m_runner;
    ReadDates m_readDates;
    std::chrono::milliseconds m_bound;
    QHash<QString, Dates> m_entries;
    qint64 m_version = 0;
};

} // namespace rc
