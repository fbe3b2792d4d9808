// The fix-broken search at library scale: a shared media index of 200,000
// media-folder files, and candidates for 5,000 broken links of one library
// (each has its own file and, for every other link, an editor copy on disk;
// five files share each size, so the size-and-kind source offers four more
// paths, absent from the disk, per link). The search runs as the broken
// entries load runs it: eight files at a time.

#include "relink/FixBrokenLoad.h"
#include "relink/CandidateSearch.h"
#include "relink/RelinkVolumes.h"
#include "relink/SharedMediaIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <benchmark/benchmark.h>

using namespace rc;

namespace {

constexpr int kIndexedFiles = 200000;
constexpr int kBrokenLinks = 5000;
constexpr int kFilesPerFolder = 500;

qint64 sizeOf(int i)
{
    return 1000000 + i / 5;
}

QString clipName(int i)
{
    return QStringLiteral("Clip_%1.mov").arg(i, 6, 10, QLatin1Char('0'));
}

struct Corpus {
    QTemporaryDir dir;
    QList<MediaFolder> folders;
    QList<FCPMediaFile> broken;

    Corpus()
    {
        const QString root = dir.path() + QStringLiteral("/Media");
        MediaFolder folder;
        folder.resolvedURL = root;
        for (int f = 0; f * kFilesPerFolder < kIndexedFiles; ++f) {
            MediaSubfolder sub;
            sub.url = root + QStringLiteral("/Card %1").arg(f);
            for (int j = 0; j < kFilesPerFolder; ++j) {
                const int i = f * kFilesPerFolder + j;
                MediaFile file;
                file.id = QUuid::createUuid();
                file.name = clipName(i);
                file.url = sub.url + u'/' + file.name;
                file.sizeBytes = sizeOf(i);
                file.mediaType = MediaKind::video;
                sub.files.append(file);
            }
            folder.subfolders.append(sub);
        }
        // The linked clips: every 40th file, on disk at its indexed path, and
        // for every other one an editor copy beside it.
        for (int k = 0; k < kBrokenLinks; ++k) {
            const int i = k * (kIndexedFiles / kBrokenLinks);
            const MediaFile &indexed = folder.subfolders[i / kFilesPerFolder].files[i % kFilesPerFolder];
            makeSparse(indexed.url, indexed.sizeBytes);
            if (k % 2 == 0) {
                MediaFile copy = indexed;
                copy.name = QStringLiteral("Clip_%1 (fcp1).mov").arg(i, 6, 10, QLatin1Char('0'));
                copy.url = indexed.url.left(indexed.url.lastIndexOf(u'/') + 1) + copy.name;
                makeSparse(copy.url, copy.sizeBytes);
                folder.subfolders[i / kFilesPerFolder].files.append(copy);
            }
            FCPMediaFile link;
            link.id = QUuid::createUuid();
            link.name = indexed.name;
            link.url = dir.path() + QStringLiteral("/Lib.fcpbundle/Event/Original Media/") + link.name;
            link.isSymlink = true;
            link.symlinkTarget = QStringLiteral("/Volumes/Gone/") + link.name;
            link.sizeBytes = indexed.sizeBytes;
            link.mediaType = MediaKind::video;
            broken.append(link);
        }
        folders = {folder};
    }

    static void makeSparse(const QString &path, qint64 size)
    {
        QDir().mkpath(path.left(path.lastIndexOf(u'/')));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.resize(size);
    }
};

Corpus &corpus()
{
    static Corpus c;
    return c;
}

void BM_BuildSharedMediaIndex(benchmark::State &state)
{
    const QList<MediaFolder> &folders = corpus().folders;
    for (auto _ : state) {
        SharedMediaIndex index = buildSharedMediaIndex(folders, {});
        benchmark::DoNotOptimize(index.nameIndex.size());
    }
    state.SetItemsProcessed(state.iterations() * kIndexedFiles);
}
BENCHMARK(BM_BuildSharedMediaIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CandidatesForEveryBrokenLink(benchmark::State &state)
{
    const SharedMediaIndex index = buildSharedMediaIndex(corpus().folders, {});
    CandidateSearchInputs inputs;
    inputs.nameIndex = index.nameIndex;
    inputs.sizeTypeIndex = index.sizeTypeIndex;
    inputs.mountedRoots = mountedVolumeRootPaths();
    for (const FCPMediaFile &file : corpus().broken)
        inputs.expectedSizes.insert(file.id, file.sizeBytes);
    QThreadPool pool;
    pool.setMaxThreadCount(FixBrokenLoad::relinkWidth(QThread::idealThreadCount()));
    qint64 candidates = 0;
    for (auto _ : state) {
        const QList<RelinkEntry> rows =
            QtConcurrent::blockingMapped(&pool, corpus().broken, [&inputs](const FCPMediaFile &file) {
                return findAlternatives(file, inputs);
            });
        candidates = 0;
        for (const RelinkEntry &row : rows)
            candidates += row.alternatives.size();
    }
    state.counters["candidates"] = double(candidates);
    state.SetItemsProcessed(state.iterations() * kBrokenLinks);
}
BENCHMARK(BM_CandidatesForEveryBrokenLink)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    corpus();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
