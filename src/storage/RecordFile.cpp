#include "storage/RecordFile.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace rc::detail {

std::optional<QByteArray> encodeMembersInParallel(qsizetype count,
                                                  const std::function<bool(qsizetype, QByteArray &)> &encodeMember)
{
    // A few runs per thread, so that one run of large records does not
    // leave the others idle.
    const qsizetype runs = std::min<qsizetype>(count, qsizetype(recordPoolThreads()) * 4);
    QThreadPool pool;
    pool.setMaxThreadCount(recordPoolThreads());
    struct Run {
        QByteArray text;
        bool ok = true;
    };
    std::vector<Run> pieces(size_t(std::max<qsizetype>(runs, 0)));
    QList<QFuture<void>> done;
    for (qsizetype r = 0; r < runs; ++r) {
        const qsizetype first = count * r / runs;
        const qsizetype last = count * (r + 1) / runs;
        Run *run = &pieces[size_t(r)];
        done.append(QtConcurrent::run(&pool, [run, first, last, &encodeMember] {
            for (qsizetype i = first; i < last && run->ok; ++i) {
                if (i > first)
                    run->text.append(',');
                run->ok = encodeMember(i, run->text);
            }
        }));
    }
    for (QFuture<void> &future : done)
        future.waitForFinished();
    qsizetype size = 2 + std::max<qsizetype>(runs - 1, 0);
    for (const Run &run : pieces) {
        if (!run.ok)
            return std::nullopt;
        size += run.text.size();
    }
    QByteArray out;
    out.reserve(size);
    out.append('{');
    for (size_t r = 0; r < pieces.size(); ++r) {
        if (r > 0)
            out.append(',');
        out.append(pieces[r].text);
        pieces[r].text = QByteArray(); // held once, not twice, as it goes
    }
    out.append('}');
    return out;
}

} // namespace rc::detail
