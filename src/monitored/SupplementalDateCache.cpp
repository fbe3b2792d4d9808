#include "monitored/SupplementalDateCache.h"

#include "monitored/TimeBoundedRunner.h"

#include <QPointer>

namespace rc {

SupplementalDateCache::SupplementalDateCache(TimeBoundedRunner &runner, ReadDates readDates,
                                             std::chrono::milliseconds bound, QObject *parent)
    : QObject(parent), m_runner(runner), m_readDates(std::move(readDates)), m_bound(bound)
{
}

void SupplementalDateCache::read(QStringList paths)
{
    if (paths.isEmpty())
        return;
    readAndMerge(std::move(paths));
}

QCoro::Task<> SupplementalDateCache::readAndMerge(QStringList paths)
{
    QPointer<SupplementalDateCache> self(this);
    QList<std::function<Dates()>> reads;
    for (const QString &path : std::as_const(paths))
        reads.append([readDates = m_readDates, path] { return readDates(path); });
    const QList<std::optional<Dates>> results = co_await m_runner.runAll<Dates>(std::move(reads), m_bound);
    if (!self)
        co_return;
    for (qsizetype i = 0; i < paths.size(); ++i)
        m_entries.insert(paths.at(i), results.at(i).value_or(Dates{}));
    ++m_version;
    emit versionChanged(m_version);
}

} // namespace rc
