#include "crossindex/SavedIndexFile.h"

#include "core/Debouncer.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace rc {

SavedIndexFile::SavedIndexFile(const QString &path, std::chrono::milliseconds delay, std::function<void()> persist,
                               Clock &clock)
    : m_persistDebouncer(std::make_unique<Debouncer>(delay, std::move(persist), clock)), m_writer(path)
{
}

SavedIndexFile::~SavedIndexFile()
{
    m_persistDebouncer->cancel();
    m_writer.waitForIdle();
}

void SavedIndexFile::schedulePersist()
{
    m_persistDebouncer->schedule();
}

void SavedIndexFile::cancelPersist()
{
    m_persistDebouncer->cancel();
}

bool SavedIndexFile::hasPendingPersist() const
{
    return m_persistDebouncer->isPending();
}

QFuture<std::optional<SavedIndexForAdoption>> SavedIndexFile::readAsync() const
{
    return QtConcurrent::run([path = m_writer.path()] { return SavedIndexForAdoption::read(path); });
}

void SavedIndexFile::prefetch()
{
    if (!m_prefetched.isValid())
        m_prefetched = readAsync();
}

QFuture<std::optional<SavedIndexForAdoption>> SavedIndexFile::takeRead()
{
    return m_prefetched.isValid() ? std::exchange(m_prefetched, {}) : readAsync();
}

QFuture<SerialFileWriter::Result> SavedIndexFile::writeAsync(ReverseIndexPersistence::Snapshot snapshot)
{
    SerialFileWriter::Encoder encoder = [snapshot = std::move(snapshot)] {
        return ReverseIndexPersistence::encode(snapshot);
    };
    return m_writer.writeAsync(std::move(encoder));
}

SerialFileWriter::Result SavedIndexFile::writeNow(const ReverseIndexPersistence::Snapshot &snapshot)
{
    return m_writer.writeNow([&snapshot] { return ReverseIndexPersistence::encode(snapshot); });
}

void SavedIndexFile::removeAsync()
{
    m_writer.runAsync([](const QString &path) -> SerialFileWriter::Result {
        QFile::remove(path);
        return {};
    });
}

} // namespace rc
