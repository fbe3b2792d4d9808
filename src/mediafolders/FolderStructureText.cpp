#include "mediafolders/FolderStructureText.h"

#include "core/JsonStreamWriter.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <deque>
#include <optional>

namespace rc::structurefiles {
namespace {

// Records (files and folders) per run: some hundreds of kilobytes of text,
// enough to keep a worker busy and to make one large write, small enough
// that the runs made ahead of the writer hold little memory.
constexpr qsizetype kRecordsPerRun = 2048;

// Where a record written with both lists empty opens them. No string value
// can hold these bytes: a quote inside a value is always escaped.
constexpr QByteArrayView kEmptyFiles = "\"files\":[]";
constexpr QByteArrayView kEmptySubfolders = "\"subfolders\":[]";

struct Piece {
    enum class Kind { text, files, subfolder };
    Kind kind = Kind::text;
    QByteArray text;              // Kind::text
    QList<CachedMediaFile> files; // Kind::files: the records [begin, end), comma-separated
    qsizetype begin = 0;
    qsizetype end = 0;
    CachedMediaSubfolder subfolder; // Kind::subfolder: the whole record
};

std::optional<QByteArray> encodePiece(const Piece &piece)
{
    QByteArray text;
    json::StreamWriter writer(text);
    if (piece.kind == Piece::Kind::files) {
        for (qsizetype i = piece.begin; i < piece.end; ++i) {
            if (i > piece.begin)
                writer.append(',');
            piece.files.at(i).writeJson(writer);
        }
    } else {
        piece.subfolder.writeJson(writer);
    }
    writer.finish();
    if (writer.failed())
        return std::nullopt;
    return text;
}

// Whether the tree holds more records than `budget` allows; counting stops
// as soon as it does.
bool exceeds(const CachedMediaSubfolder &subfolder, qsizetype &budget)
{
    budget -= 1 + subfolder.files.size();
    if (budget < 0)
        return true;
    for (const CachedMediaSubfolder &child : subfolder.subfolders)
        if (exceeds(child, budget))
            return true;
    return false;
}

// The text cut into pieces, in order. Large folders are opened up: their
// own record (lists left empty) gives the text around the lists, the lists
// give runs and subfolders.
class Cutter
{
public:
    QList<Piece> pieces;

    // `text`: the record written with both lists empty. False when it does
    // not open them where the keyed form does (nothing was added then).
    bool openUp(const QByteArray &text, const QList<CachedMediaFile> &files,
                const QList<CachedMediaSubfolder> &subfolders)
    {
        const qsizetype filesAt = text.indexOf(kEmptyFiles);
        if (filesAt < 0)
            return false;
        const qsizetype filesInside = filesAt + kEmptyFiles.size() - 1; // just after the '['
        const qsizetype subfoldersAt = text.indexOf(kEmptySubfolders, filesInside);
        if (subfoldersAt < 0)
            return false;
        const qsizetype subfoldersInside = subfoldersAt + kEmptySubfolders.size() - 1;
        addText(text.first(filesInside));
        for (qsizetype begin = 0; begin < files.size(); begin += kRecordsPerRun) {
            if (begin > 0)
                addText(",");
            Piece run;
            run.kind = Piece::Kind::files;
            run.files = files;
            run.begin = begin;
            run.end = std::min(files.size(), begin + kRecordsPerRun);
            pieces.append(std::move(run));
        }
        addText(text.sliced(filesInside, subfoldersInside - filesInside));
        for (qsizetype i = 0; i < subfolders.size(); ++i) {
            if (i > 0)
                addText(",");
            addSubfolder(subfolders.at(i));
        }
        addText(text.sliced(subfoldersInside));
        return true;
    }

private:
    void addText(QByteArrayView text)
    {
        if (!pieces.isEmpty() && pieces.last().kind == Piece::Kind::text) {
            pieces.last().text.append(text);
            return;
        }
        Piece piece;
        piece.text = text.toByteArray();
        pieces.append(std::move(piece));
    }

    void addSubfolder(const CachedMediaSubfolder &subfolder)
    {
        qsizetype budget = kRecordsPerRun;
        if (exceeds(subfolder, budget)) {
            CachedMediaSubfolder shell = subfolder;
            shell.files.clear();
            shell.subfolders.clear();
            QByteArray text;
            bool written = false;
            {
                json::StreamWriter writer(text);
                shell.writeJson(writer);
                written = !writer.failed();
            }
            if (written && openUp(text, subfolder.files, subfolder.subfolders))
                return;
        }
        // Small, or not to be opened up: one piece (which then also tells
        // whether it can be written).
        Piece piece;
        piece.kind = Piece::Kind::subfolder;
        piece.subfolder = subfolder;
        pieces.append(std::move(piece));
    }
};

} // namespace

TextOutcome streamStructureText(const CachedMediaFolderStructure &structure, const TextSink &put)
{
    CachedMediaFolderStructure shell = structure;
    shell.files.clear();
    shell.subfolders.clear();
    QByteArray text;
    {
        json::StreamWriter writer(text);
        shell.writeJson(writer);
        if (writer.failed())
            return TextOutcome::unwritable;
    }
    Cutter cutter;
    if (!cutter.openUp(text, structure.files, structure.subfolders))
        return TextOutcome::unwritable;
    const QList<Piece> &pieces = cutter.pieces;

    // The runs are made in order, a few ahead of the one handed on: the
    // workers keep busy while the sink writes, and only those few are held.
    QThreadPool *pool = QThreadPool::globalInstance();
    const size_t ahead = size_t(std::max(4, 2 * pool->maxThreadCount()));
    std::deque<QFuture<std::optional<QByteArray>>> made;
    qsizetype launched = 0;
    const auto finishAll = [&made] {
        for (QFuture<std::optional<QByteArray>> &future : made)
            future.waitForFinished();
    };
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        for (; launched < pieces.size() && made.size() < ahead; ++launched)
            if (pieces.at(launched).kind != Piece::Kind::text)
                made.push_back(QtConcurrent::run(pool, encodePiece, pieces.at(launched)));
        const Piece &piece = pieces.at(i);
        if (piece.kind == Piece::Kind::text) {
            if (!put(piece.text.constData(), piece.text.size())) {
                finishAll();
                return TextOutcome::refused;
            }
            continue;
        }
        const std::optional<QByteArray> run = made.front().result();
        made.pop_front();
        if (!run) {
            finishAll();
            return TextOutcome::unwritable;
        }
        if (!put(run->constData(), run->size())) {
            finishAll();
            return TextOutcome::refused;
        }
    }
    return TextOutcome::complete;
}

} // namespace rc::structurefiles
