#include "storage/ParallelMemberWriter.h"

#include "storage/ParallelMemberReader.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <deque>
#include <vector>

namespace rc {

std::expected<void, MemberWriteFailure> writeMembersInParallel(
    QIODevice &device, qsizetype pieces, const std::function<bool(qsizetype, QByteArray &)> &encode)
{
    QThreadPool pool;
    pool.setMaxThreadCount(recordPoolThreads());
    // One buffer per piece ahead, each keeping its capacity from piece to piece.
    std::vector<QByteArray> buffers(size_t(recordPoolThreads() + 2));
    std::vector<size_t> idle;
    for (size_t slot = buffers.size(); slot > 0; --slot)
        idle.push_back(slot - 1);
    struct Ahead {
        qsizetype piece;
        size_t slot;
        QFuture<bool> encoded;
    };
    std::deque<Ahead> ahead;
    // Pieces still running use the buffers and `encode`: they end before either goes.
    const auto fail = [&pool](qsizetype piece) {
        pool.waitForDone();
        return std::unexpected(MemberWriteFailure{piece});
    };
    const auto put = [&device](const char *data, qsizetype size) { return device.write(data, size) == size; };

    if (!put("{", 1))
        return fail(-1);
    qsizetype next = 0;
    while (next < pieces || !ahead.empty()) {
        while (next < pieces && !idle.empty()) {
            const size_t slot = idle.back();
            idle.pop_back();
            QByteArray *text = &buffers[slot];
            text->resize(0);
            const qsizetype piece = next++;
            ahead.push_back({piece, slot, QtConcurrent::run(&pool, [text, piece, &encode] { return encode(piece, *text); })});
        }
        const Ahead front = ahead.front();
        ahead.pop_front();
        if (!front.encoded.result())
            return fail(front.piece);
        if (front.piece > 0 && !put(",", 1))
            return fail(-1);
        const QByteArray &text = buffers[front.slot];
        if (!put(text.constData(), text.size()))
            return fail(-1);
        idle.push_back(front.slot);
    }
    if (!put("}", 1))
        return fail(-1);
    return {};
}

} // namespace rc
