#include "mediafolders/StructurePiecesAhead.h"

#include "core/Log.h"
#include "storage/StorageFacade.h"

#include <QDir>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace rc {

struct StructurePiecesAhead::State {
    QString directory;
    Convert convert;
    CancellationToken token;

    mutable std::mutex lock;
    std::condition_variable idle;
    // Walked top-level subfolders not converted yet, by their place.
    std::vector<std::optional<MediaSubfolder>> walked;
    qsizetype nextToConvert = 0;
    bool converting = false;
    int writing = 0;
    bool walkOver = false; // walkEnded() was called: no subfolder comes after
    bool closed = false;
    bool madeDirectory = false;
    QList<CachedMediaSubfolder> converted;
    std::unique_ptr<structurefiles::RunsAhead> runs;
    Written written;

    bool stopped() const { return closed || written.failure || token.isCancelled(); }
    bool busy() const { return converting || writing > 0; }
};

namespace {

// Three threads of their own keep up with the walk of 500,000 entries (two
// and six, alternating on 16 busy cores, made no scan shorter: more slow the
// walk as much as they gain) and leave the shared pool to the rest of the
// application.
// Nothing on them ever waits for the shared pool, so a caller of finish()
// on it cannot stall them.
QThreadPool &aheadPool()
{
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(3);
        return p;
    }();
    return *pool;
}

// The conversions in tree order, on a thread of their own: queued behind
// the writes, which mostly wait for the disk, a conversion (a fraction of a
// millisecond) held back the runs after it.
QThreadPool &conversionPool()
{
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

void writeRun(const std::shared_ptr<StructurePiecesAhead::State> &state, QList<CachedMediaSubfolder> run)
{
    // Called with the lock held (from the cut): the write itself runs on
    // one of the threads of its own.
    if (state->stopped())
        return;
    ++state->writing;
    aheadPool().start([state, run = std::move(run)] {
        bool created = false;
        std::optional<QString> failure;
        std::optional<QString> name;
        bool skip = false;
        {
            std::lock_guard lock(state->lock);
            skip = state->stopped();
            if (!skip && !state->madeDirectory)
                state->madeDirectory = QDir().mkpath(state->directory);
        }
        if (!skip && globalFactoryResetInProgress())
            skip = true;
        if (!skip) {
            auto written = structurefiles::writePiece(state->directory, state->written.pieces.root, run, &created);
            if (written)
                name = std::move(*written);
            else
                failure = written.error();
        }
        std::lock_guard lock(state->lock);
        if (name) {
            state->written.pieces.names.append(*name);
            state->written.pieces.runs.append(run);
            if (created)
                state->written.created.append(*name);
        } else if (failure && !state->written.failure) {
            state->written.failure = failure;
            logLine(QStringLiteral("⚠️ [Phase 2] 구조 조각 미리 저장 실패: ") + *failure);
        }
        --state->writing;
        state->idle.notify_all();
    });
}

// Converts the walked subfolders in tree order for as long as the next one
// is there, cutting their runs. One at a time: `converting` is set.
void convertInOrder(const std::shared_ptr<StructurePiecesAhead::State> &state)
{
    std::unique_lock lock(state->lock);
    while (!state->stopped() && state->nextToConvert < qsizetype(state->walked.size())
           && state->walked[size_t(state->nextToConvert)]) {
        const MediaSubfolder subfolder = std::move(*state->walked[size_t(state->nextToConvert)]);
        state->walked[size_t(state->nextToConvert)].reset();
        ++state->nextToConvert;
        lock.unlock();
        CachedMediaSubfolder cached = state->convert(subfolder);
        lock.lock();
        state->converted.append(cached);
        state->runs->add(cached); // a run it completes is written (writeRun)
    }
    state->converting = false;
    state->idle.notify_all();
}

} // namespace

StructurePiecesAhead::StructurePiecesAhead(QString structurePath, QString root, Convert convert,
                                           CancellationToken token)
    : m_state(std::make_shared<State>())
{
    m_state->directory = structurefiles::piecesDirectory(structurePath);
    m_state->written.pieces.root = std::move(root);
    m_state->convert = std::move(convert);
    m_state->token = std::move(token);
    // The cut runs under the lock; its runs go to the pool from there.
    std::weak_ptr<State> weak = m_state;
    m_state->runs = std::make_unique<structurefiles::RunsAhead>([weak](QList<CachedMediaSubfolder> run) {
        if (const std::shared_ptr<State> state = weak.lock())
            writeRun(state, std::move(run));
    });
}

StructurePiecesAhead::~StructurePiecesAhead()
{
    (void)finish();
}

void StructurePiecesAhead::topSubfolderWalked(qsizetype index, qsizetype count, const MediaSubfolder &subfolder)
{
    std::lock_guard lock(m_state->lock);
    if (m_state->stopped() || m_state->walkOver)
        return;
    if (m_state->walked.empty())
        m_state->walked.resize(size_t(count));
    if (index < 0 || index >= qsizetype(m_state->walked.size()) || qsizetype(m_state->walked.size()) != count)
        return;
    m_state->walked[size_t(index)] = subfolder;
    if (m_state->converting || index != m_state->nextToConvert)
        return;
    // Converted elsewhere: the walk's own workers go on walking.
    m_state->converting = true;
    conversionPool().start([state = m_state] { convertInOrder(state); });
}

void StructurePiecesAhead::walkEnded()
{
    std::unique_lock lock(m_state->lock);
    m_state->walkOver = true;
    m_state->idle.wait(lock, [this] { return !m_state->converting; });
    m_state->converting = true;
    lock.unlock();
    convertInOrder(m_state); // what is left, on this thread; ends with `converting` false
    lock.lock();
    // Only a walk that handed in every subfolder ends its last run as the
    // save will.
    if (!m_state->stopped() && m_state->nextToConvert == qsizetype(m_state->walked.size()))
        m_state->runs->end();
}

QList<CachedMediaSubfolder> StructurePiecesAhead::converted() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->converted;
}

void StructurePiecesAhead::settle()
{
    std::unique_lock lock(m_state->lock);
    m_state->idle.wait(lock, [this] { return !m_state->busy(); });
}

StructurePiecesAhead::Written StructurePiecesAhead::finish()
{
    std::unique_lock lock(m_state->lock);
    m_state->closed = true;
    m_state->idle.wait(lock, [this] { return !m_state->busy(); });
    // What no longer can be converted or written is not kept.
    m_state->walked.clear();
    return m_state->written;
}

} // namespace rc
