#include "mediafolders/FolderStructurePieces.h"

#include "mediafolders/FolderStructureFiles.h"

#include "core/JsonStreamCodec.h"
#include "core/JsonStreamWriter.h"
#include "core/ParallelMap.h"
#include "platform/AtomicFile.h"
#include "platform/EntryRemoval.h"
#include "core/StoreFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace rc::structurefiles {
namespace {

// Records (subfolders and files) per piece: one to two megabytes of text.
// Every new piece costs a sync of its own (on the first save of a folder of
// 500,000 entries, pieces of 2,048 records made the save four times as
// long), while a change rewrites whole pieces: a 1% change of such a folder
// in one place rewrites a few.
constexpr qsizetype kPieceRecords = 8192;
// A run may end early, where a name says, once it holds this much.
constexpr qsizetype kPieceRecordsBeforeCut = kPieceRecords / 4;

qsizetype recordsOf(const CachedMediaSubfolder &subfolder)
{
    qsizetype records = 1 + subfolder.files.size();
    for (const CachedMediaSubfolder &child : subfolder.subfolders)
        records += recordsOf(child);
    return records;
}

// A boundary chosen by the name alone, so that runs after an added or
// removed folder end where they ended before.
bool endsRun(const CachedMediaSubfolder &subfolder)
{
    return qHash(subfolder.name, 0) % 4 == 0;
}

} // namespace

// The cut of one level into runs, one subfolder at a time in tree order.
// Both the save and the pieces written ahead of it while the walk runs
// (PieceRunsAhead) cut through this, so that they cut alike.
class LevelCutter
{
public:
    // `opened`: a subfolder too large for a piece, to be cut up inside.
    // `completed`: a run, final.
    template<typename Opened, typename Completed>
    void add(const CachedMediaSubfolder &subfolder, Opened &&opened, Completed &&completed)
    {
        const qsizetype records = recordsOf(subfolder);
        if (records > kPieceRecords) {
            end(completed);
            opened(subfolder);
            return;
        }
        if (m_runRecords + records > kPieceRecords)
            end(completed);
        m_run.append(subfolder);
        m_runRecords += records;
        if (m_runRecords >= kPieceRecordsBeforeCut && endsRun(subfolder))
            end(completed);
    }

    template<typename Completed>
    void end(Completed &&completed)
    {
        if (m_run.isEmpty())
            return;
        QList<CachedMediaSubfolder> run = std::move(m_run);
        m_run = {};
        m_runRecords = 0;
        completed(std::move(run));
    }

private:
    QList<CachedMediaSubfolder> m_run;
    qsizetype m_runRecords = 0;
};

namespace {

// The record with every run of small sibling subfolders moved into `runs`
// and a stand-in (storedIn: the run's index) in its place; subfolders too
// large for a piece stay, with their own files, and are cut up inside.
class Planner
{
public:
    QList<QList<CachedMediaSubfolder>> runs;

    QList<CachedMediaSubfolder> plan(const QList<CachedMediaSubfolder> &subfolders)
    {
        QList<CachedMediaSubfolder> out;
        LevelCutter cutter;
        const auto opened = [&](const CachedMediaSubfolder &subfolder) {
            CachedMediaSubfolder kept = subfolder;
            kept.subfolders = plan(subfolder.subfolders);
            out.append(std::move(kept));
        };
        const auto completed = [&](QList<CachedMediaSubfolder> run) {
            CachedMediaSubfolder standIn;
            standIn.storedIn = QString::number(runs.size());
            out.append(std::move(standIn));
            runs.append(std::move(run));
        };
        for (const CachedMediaSubfolder &subfolder : subfolders)
            cutter.add(subfolder, opened, completed);
        cutter.end(completed);
        return out;
    }
};

void nameStandIns(QList<CachedMediaSubfolder> &subfolders, const QStringList &names)
{
    for (CachedMediaSubfolder &subfolder : subfolders) {
        if (subfolder.storedIn)
            subfolder.storedIn = names.at(subfolder.storedIn->toInt());
        else
            nameStandIns(subfolder.subfolders, names);
    }
}

// About the bytes of a folder's text when its texts are ASCII: a file's
// member names, punctuation, dates, size and flags, and its texts; the same
// of a folder. Room made once saves a text that doubles its way up to a
// piece's megabytes, copied and written into fresh pages at every step.
qsizetype textSizeOf(const CachedMediaSubfolder &subfolder)
{
    constexpr qsizetype kFileFrame = 204;
    constexpr qsizetype kFolderFrame = 154;
    qsizetype size = kFolderFrame + subfolder.name.size() + subfolder.folderPath.size();
    for (const CachedMediaFile &file : subfolder.files)
        size += kFileFrame + file.name.size() + file.filePath.size() + file.relativePath.size()
                + (file.sizeDisplay ? file.sizeDisplay->size() : 0);
    for (const CachedMediaSubfolder &child : subfolder.subfolders)
        size += textSizeOf(child);
    return size;
}

std::optional<QByteArray> encodeRun(const QString &root, const QList<CachedMediaSubfolder> &run)
{
    const FileRecordsBelow below(root);
    qsizetype size = 2;
    for (const CachedMediaSubfolder &subfolder : run)
        size += textSizeOf(subfolder);
    QByteArray text;
    text.reserve(size);
    json::StreamWriter writer(text);
    writer.append('[');
    for (qsizetype i = 0; i < run.size(); ++i) {
        if (i > 0)
            writer.append(',');
        run.at(i).writeJson(writer);
    }
    writer.append(']');
    writer.finish();
    if (writer.failed())
        return std::nullopt;
    return text;
}

// A hash of the piece's text under `seed` (XXH3, 128 bits, as 32 hex
// digits, the form the pieces were always named in). Equal texts get equal
// names; a name says nothing more until the file's content is compared.
// MD5 named them before: at 0.57 GB/s it was the one large cost of writing a
// new folder's structure of 108 MB (~190 ms of CPU beside the walk), where
// this hash runs at ~16 GB/s.
QString pieceFileName(const QByteArray &text, quint64 seed)
{
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_withSeed(text.constData(), size_t(text.size()), seed));
    const QByteArray digest(reinterpret_cast<const char *>(canonical.digest), qsizetype(sizeof canonical.digest));
    return QString::fromLatin1(digest.toHex()) + QStringLiteral(".json");
}

// Names whose file a writer of this process is making or checking right
// now. A second writer of the same name (the writers ahead run side by
// side, and so do the save's) waits its turn, so that it finds the first
// one's file and compares it rather than writing over it unseen.
class NamesInHand
{
public:
    void take(const QString &path)
    {
        std::unique_lock lock(m_lock);
        m_free.wait(lock, [&] { return !m_paths.contains(path); });
        m_paths.insert(path);
    }
    void give(const QString &path)
    {
        {
            std::lock_guard lock(m_lock);
            m_paths.remove(path);
        }
        m_free.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_free;
    QSet<QString> m_paths;
};

NamesInHand &namesInHand()
{
    static NamesInHand names;
    return names;
}

// Seeds tried before a piece is given up: another text under a name is a
// hash collision or a damaged file, each one far from likely.
constexpr quint64 kNameSeeds = 8;

bool isPieceFileName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}\\.json$"));
    return pattern.match(name).hasMatch();
}

void collectStandIns(const QList<CachedMediaSubfolder> &subfolders, QStringList &names)
{
    for (const CachedMediaSubfolder &subfolder : subfolders) {
        if (subfolder.storedIn)
            names.append(*subfolder.storedIn);
        else
            collectStandIns(subfolder.subfolders, names);
    }
}

QList<CachedMediaSubfolder> spliced(const QList<CachedMediaSubfolder> &subfolders,
                                    const QList<QList<CachedMediaSubfolder>> &pieces, qsizetype &next)
{
    QList<CachedMediaSubfolder> out;
    out.reserve(subfolders.size());
    for (const CachedMediaSubfolder &subfolder : subfolders) {
        if (subfolder.storedIn) {
            out.append(pieces.at(next++));
            continue;
        }
        CachedMediaSubfolder kept = subfolder;
        kept.subfolders = spliced(subfolder.subfolders, pieces, next);
        out.append(std::move(kept));
    }
    return out;
}

bool holdsStandIns(const QList<CachedMediaSubfolder> &subfolders)
{
    for (const CachedMediaSubfolder &subfolder : subfolders)
        if (subfolder.storedIn || holdsStandIns(subfolder.subfolders))
            return true;
    return false;
}

} // namespace

QString piecesDirectory(const QString &structurePath)
{
    QString base = structurePath;
    if (base.endsWith(QLatin1String(".json")))
        base.chop(5);
    return base + QStringLiteral(".pieces");
}

bool belongsInPieces(const CachedMediaFolderStructure &structure)
{
    qsizetype budget = 2 * kPieceRecords;
    for (const CachedMediaSubfolder &subfolder : structure.subfolders) {
        budget -= recordsOf(subfolder);
        if (budget < 0)
            return true;
    }
    return false;
}

std::expected<QString, QString> writePiece(const QString &directory, const QString &root,
                                           const QList<CachedMediaSubfolder> &run, bool *created)
{
    if (created)
        *created = false;
    const std::optional<QByteArray> text = encodeRun(root, run);
    if (!text)
        return std::unexpected(QStringLiteral("a value cannot be written"));
    for (quint64 seed = 0; seed < kNameSeeds; ++seed) {
        QString name = pieceFileName(*text, seed);
        const QString path = directory + u'/' + name;
        namesInHand().take(path);
        const auto handBack = qScopeGuard([&path] { namesInHand().give(path); });
        if (QFileInfo::exists(path)) {
            // Taken as this piece only when it holds this very text: a
            // record on disk may name the file for what it holds.
            const auto content = readStoreFile(path);
            if (content && content->exists && content->bytes == *text)
                return name;
            continue;
        }
        if (auto done = writeFileAtomically(path, *text, platform::FolderSync::byCaller); !done)
            return std::unexpected(done.error());
        if (created)
            *created = true;
        return name;
    }
    return std::unexpected(QStringLiteral("no free name for a piece in ") + directory);
}

struct RunsAhead::State {
    std::function<void(QList<CachedMediaSubfolder>)> completed;
    LevelCutter cutter;
    // Runs held back until the structure is known to go in pieces: a
    // small one is written whole, and pieces of it would only be removed.
    qsizetype budget = 2 * kPieceRecords;
    QList<QList<CachedMediaSubfolder>> held;
};

RunsAhead::RunsAhead(std::function<void(QList<CachedMediaSubfolder>)> completed) : m_state(std::make_unique<State>())
{
    m_state->completed = std::move(completed);
}

RunsAhead::~RunsAhead() = default;

void RunsAhead::release(QList<CachedMediaSubfolder> run)
{
    // Held while the structure may still go whole.
    if (m_state->budget >= 0)
        m_state->held.append(std::move(run));
    else
        m_state->completed(std::move(run));
}

void RunsAhead::end()
{
    m_state->cutter.end([this](QList<CachedMediaSubfolder> run) { release(std::move(run)); });
}

void RunsAhead::add(const CachedMediaSubfolder &topLevel)
{
    State &state = *m_state;
    const auto release = [this](QList<CachedMediaSubfolder> run) { this->release(std::move(run)); };
    // A subfolder too large for a piece is cut inside as the save cuts it:
    // all of its runs are final with it.
    const auto opened = [&release](const CachedMediaSubfolder &subfolder) {
        Planner planner;
        (void)planner.plan(subfolder.subfolders);
        for (QList<CachedMediaSubfolder> &run : planner.runs)
            release(std::move(run));
    };
    if (state.budget >= 0) {
        state.budget -= recordsOf(topLevel);
        if (state.budget < 0) {
            QList<QList<CachedMediaSubfolder>> held = std::move(state.held);
            state.held = {};
            for (QList<CachedMediaSubfolder> &run : held)
                state.completed(std::move(run));
        }
    }
    state.cutter.add(topLevel, opened, release);
}

std::expected<void, QString> writeStructurePieces(const QString &structurePath,
                                                  const CachedMediaFolderStructure &structure, StoredPieces *stored,
                                                  const StoredPieces *ahead)
{
    Planner planner;
    CachedMediaFolderStructure record = structure;
    record.subfolders = planner.plan(structure.subfolders);
    if (planner.runs.isEmpty()) {
        // Every folder too large for a piece: the record holds it all.
        auto written = writeWholeStructure(structurePath, structure);
        if (written) {
            removeStructurePieces(structurePath);
            if (stored)
                *stored = {};
        }
        return written;
    }

    const QString directory = piecesDirectory(structurePath);
    if (!QDir().mkpath(directory))
        return std::unexpected(QStringLiteral("could not make ") + directory);
    const QStringList present = QDir(directory).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    const QSet<QString> written(present.cbegin(), present.cend());

    // A run equal to one the record on disk names, or to one written ahead
    // of this save, is that piece, as long as its file is there: no text is
    // made for it.
    struct Known {
        const StoredPieces *pieces;
        qsizetype index;
    };
    QMultiHash<QString, Known> knownByFirstPath;
    for (const StoredPieces *source : {static_cast<const StoredPieces *>(stored), ahead}) {
        // Pieces written below another folder path would read otherwise
        // below this one.
        if (!source || source->root != structure.folderPath)
            continue;
        for (qsizetype i = 0; i < source->runs.size() && i < source->names.size(); ++i)
            if (!source->runs.at(i).isEmpty() && written.contains(source->names.at(i)))
                knownByFirstPath.insert(source->runs.at(i).first().folderPath, {source, i});
    }

    // Each other piece is encoded, named and (when new) written on its own
    // worker; only the new ones cost a write and a sync. Their folder is
    // synced once, after the last, before the record names any of them.
    std::vector<QString> names(size_t(planner.runs.size()));
    std::mutex failureLock;
    std::optional<QString> failure;
    parallelFor(planner.runs.size(), [&](qsizetype i) {
        const QList<CachedMediaSubfolder> &run = planner.runs.at(i);
        for (auto it = knownByFirstPath.constFind(run.first().folderPath);
             it != knownByFirstPath.cend() && it.key() == run.first().folderPath; ++it) {
            const QList<CachedMediaSubfolder> &before = it->pieces->runs.at(it->index);
            if (before.size() == run.size() && std::equal(before.cbegin(), before.cend(), run.cbegin())) {
                names[size_t(i)] = it->pieces->names.at(it->index);
                return;
            }
        }
        auto name = writePiece(directory, structure.folderPath, run, nullptr);
        if (!name) {
            std::lock_guard lock(failureLock);
            failure = name.error();
            return;
        }
        names[size_t(i)] = std::move(*name);
    });
    if (failure)
        return std::unexpected(*failure);
    // Also when every piece was there: one left by a save that failed
    // before its folder sync, or written ahead, is named from now on.
    if (!platform::syncFolder(directory))
        return std::unexpected(QStringLiteral("could not sync ") + directory + QStringLiteral(": ")
                               + QString::fromLocal8Bit(std::strerror(errno)));
    const QStringList pieceNames(names.begin(), names.end());
    nameStandIns(record.subfolders, pieceNames);

    QByteArray text;
    {
        json::StreamWriter writer(text);
        record.writeJson(writer);
        writer.finish();
        if (writer.failed())
            return std::unexpected(QStringLiteral("a value cannot be written"));
    }
    if (auto done = writeFileAtomically(structurePath, text); !done)
        return done;
    // The record in place names only these; the rest (former pieces, pieces
    // of a write that failed or written ahead and not taken) can go.
    (void)platform::removeFolderContents(directory, pieceNames);
    if (stored)
        *stored = {pieceNames, planner.runs, structure.folderPath};
    return {};
}

std::expected<void, QString> joinPieces(const QString &structurePath, CachedMediaFolderStructure &structure,
                                        StoredPieces *stored)
{
    QStringList names;
    collectStandIns(structure.subfolders, names);
    if (stored)
        *stored = {};
    if (names.isEmpty())
        return {};
    // The names come from a file: only a hash's name is a piece, never a
    // path leading out of the pieces' folder.
    for (const QString &name : std::as_const(names))
        if (!isPieceFileName(name))
            return std::unexpected(QStringLiteral("not a piece: ") + name);
    const QString directory = piecesDirectory(structurePath);
    using Read = std::expected<QList<CachedMediaSubfolder>, QString>;
    const QString &root = structure.folderPath;
    const QList<Read> pieces = parallelMapped(names, [&directory, &root](const QString &name) -> Read {
        const QString path = directory + u'/' + name;
        const FileRecordsBelow below(root);
        auto content = readStoreFile(path);
        if (!content)
            return std::unexpected(content.error());
        if (!content->exists)
            return std::unexpected(QStringLiteral("missing piece ") + path);
        auto run = json::decodeStreamed<QList<CachedMediaSubfolder>>(content->bytes);
        if (!run)
            return std::unexpected(path + QStringLiteral(": ") + run.error().toString());
        if (holdsStandIns(*run))
            return std::unexpected(path + QStringLiteral(": a piece names another piece"));
        return std::move(*run);
    });
    QList<QList<CachedMediaSubfolder>> runs;
    runs.reserve(pieces.size());
    for (const Read &piece : pieces) {
        if (!piece)
            return std::unexpected(piece.error());
        runs.append(*piece);
    }
    qsizetype next = 0;
    structure.subfolders = spliced(structure.subfolders, runs, next);
    if (stored)
        *stored = {names, runs, root};
    return {};
}

void removeStructurePieces(const QString &structurePath)
{
    const QString directory = piecesDirectory(structurePath);
    if (QFileInfo::exists(directory))
        (void)platform::removeEntry(directory);
}

void removeStructureFiles(const QString &structurePath)
{
    QFile::remove(structurePath);
    removeStructurePieces(structurePath);
}

} // namespace rc::structurefiles
