#include "storage/SerialFileWriter.h"

#include "storage/StorageFacade.h"
#include "core/StoreFile.h"

#include <QtConcurrent/QtConcurrentRun>

namespace rc {

SerialFileWriter::SerialFileWriter(QString path) : m_path(std::move(path))
{
    m_pool.setMaxThreadCount(1);
}

SerialFileWriter::~SerialFileWriter()
{
    m_pool.waitForDone();
}

QFuture<SerialFileWriter::Result> SerialFileWriter::writeAsync(Encoder encode)
{
    return QtConcurrent::run(&m_pool, [path = m_path, encode = std::move(encode)] { return writeEncoded(path, encode); });
}

SerialFileWriter::Result SerialFileWriter::writeNow(const Encoder &encode)
{
    waitForIdle();
    return writeEncoded(m_path, encode);
}

QFuture<SerialFileWriter::Result> SerialFileWriter::writeStreamAsync(StreamEncoder encode)
{
    return QtConcurrent::run(&m_pool,
                             [path = m_path, encode = std::move(encode)] { return writeStreamed(path, encode); });
}

SerialFileWriter::Result SerialFileWriter::writeStreamNow(const StreamEncoder &encode)
{
    waitForIdle();
    return writeStreamed(m_path, encode);
}

QFuture<SerialFileWriter::Result> SerialFileWriter::runAsync(Job job)
{
    return QtConcurrent::run(&m_pool, [path = m_path, job = std::move(job)] { return job(path); });
}

SerialFileWriter::Result SerialFileWriter::runNow(const Job &job)
{
    waitForIdle();
    return job(m_path);
}

void SerialFileWriter::waitForIdle()
{
    m_pool.waitForDone();
}

SerialFileWriter::Result SerialFileWriter::writeEncoded(const QString &path, const Encoder &encode)
{
    if (auto made = ensureStorageDirectory(); !made)
        return std::unexpected(made.error());
    auto bytes = encode();
    if (!bytes)
        return std::unexpected(bytes.error());
    return writeFileAtomically(path, *bytes);
}

SerialFileWriter::Result SerialFileWriter::writeStreamed(const QString &path, const StreamEncoder &encode)
{
    if (auto made = ensureStorageDirectory(); !made)
        return std::unexpected(made.error());
    return writeFileAtomically(path, encode);
}

} // namespace rc
