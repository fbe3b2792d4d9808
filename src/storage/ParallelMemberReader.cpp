#include "storage/ParallelMemberReader.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace rc {

namespace {
constexpr qint64 kMaxBufferBytes = 128 * 1024 * 1024;
}

int recordPoolThreads()
{
    return std::clamp(QThread::idealThreadCount(), 1, 8);
}

std::optional<QString> openMember(const MemberBatch &batch, const json::RootMemberSplitter::Member &member,
                                  json::PullReader &in)
{
    in = json::PullReader(batch.bytes.constData() + member.begin, batch.bytes.constData() + member.end + 1);
    bool first = true;
    QByteArrayView key;
    if (!in.nextMember(first, key))
        return std::nullopt;
    return QString::fromUtf8(key.data(), key.size());
}

bool memberEnded(const MemberBatch &batch, const json::RootMemberSplitter::Member &member,
                 const json::PullReader &in)
{
    const char *end = batch.bytes.constData() + member.end;
    return !in.syntaxError() && in.position() <= end && json::PullReader(in.position(), end).atEnd();
}

bool readMembersInParallel(QIODevice &device, qint64 chunkSize, const std::function<void(MemberBatch &)> &decode,
                           const std::function<void(MemberBatch &)> &merge)
{
    const qint64 chunk = std::max<qint64>(chunkSize, 1);
    // Buffers waiting, being decoded or kept for reuse, together. A small
    // file read whole into buffers would add its own size to the peak on top
    // of its records: half the file still keeps every thread of the pool fed.
    const qint64 fileSize = device.isSequential() ? -1 : device.size() - device.pos();
    const qint64 kBufferBytes = fileSize < 0 ? kMaxBufferBytes
                                             : std::clamp(fileSize / 2, 2 * chunk, kMaxBufferBytes);
    QThreadPool pool;
    pool.setMaxThreadCount(recordPoolThreads());
    struct Running {
        std::shared_ptr<MemberBatch> batch;
        QFuture<void> done;
    };
    std::deque<Running> running;
    qint64 bytesInFlight = 0;
    // The buffers of merged batches are read into again: a fresh buffer
    // costs a page fault per page.
    std::vector<QByteArray> spare;
    qint64 spareBytes = 0;
    bool broken = false;

    const auto takeFront = [&] {
        Running front = std::move(running.front());
        running.pop_front();
        front.done.waitForFinished();
        MemberBatch &batch = *front.batch;
        bytesInFlight -= batch.bytes.size();
        broken = broken || batch.broken;
        if (!broken)
            merge(batch);
        batch.decoded.reset();
        if (bytesInFlight + spareBytes + batch.bytes.size() <= kBufferBytes) {
            spareBytes += batch.bytes.size();
            spare.push_back(std::move(batch.bytes));
        }
    };
    // The batches still running hold nothing of this function's but the pool.
    const auto giveUp = [&] {
        pool.waitForDone();
        return false;
    };

    json::RootMemberSplitter splitter;
    QList<json::RootMemberSplitter::Member> members; // whole members not yet handed out
    QByteArray buffer;
    qsizetype filled = 0;
    bool atEnd = false;
    while (!atEnd) {
        // A member larger than the buffer grows it (at least doubling).
        if (buffer.size() < filled + chunk)
            buffer.resize(std::max<qsizetype>(filled + chunk, 2 * buffer.size()));
        const qint64 n = device.read(buffer.data() + filled, chunk);
        if (n < 0 || (n == 0 && !device.atEnd()))
            return giveUp(); // a read error
        atEnd = n == 0;
        filled += n;
        splitter.scan(buffer.constData(), filled, members);
        if (splitter.broken())
            return giveUp();

        if (!members.isEmpty() && (members.last().end - members.first().begin >= chunk || atEnd)) {
            // The text after the last whole member moves to the next buffer.
            const qsizetype keep = splitter.keepFrom();
            QByteArray next;
            if (!spare.empty()) {
                next = std::move(spare.back());
                spare.pop_back();
                spareBytes -= next.size();
            }
            const qsizetype tail = filled - keep;
            if (next.size() < tail + chunk)
                next.resize(std::max<qsizetype>(tail + chunk, buffer.size()));
            std::memcpy(next.data(), buffer.constData() + keep, size_t(tail));
            auto batch = std::make_shared<MemberBatch>();
            batch->bytes = std::move(buffer);
            batch->members = std::move(members);
            members = {};
            bytesInFlight += batch->bytes.size();
            QFuture<void> done = QtConcurrent::run(&pool, [batch, &decode] { decode(*batch); });
            running.push_back({std::move(batch), std::move(done)});
            buffer = std::move(next);
            filled = tail;
            splitter.rebase(keep);
        }
        while (!running.empty() && (running.front().done.isFinished() || bytesInFlight + spareBytes > kBufferBytes))
            takeFront();
        if (broken)
            return giveUp();
    }
    while (!running.empty())
        takeFront();
    return !broken && splitter.closed();
}

} // namespace rc
