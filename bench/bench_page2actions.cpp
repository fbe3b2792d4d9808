// Page 2's actions at the size of a large media drive.
//
// Side by side in one run, alternating rounds, medians:
//   collect   the unused files of a selected folder of 100,000 files of which
//             20,000 are used (collectUnusedFiles, main thread) against the
//             anchor, a bare walk of the same tree that filters the same
//             paths through a hash set;
//   select    selecting a folder whose stored analysis, with 10,000 matched
//             files, is in memory: the analysis and the match maps published.
// The model's store and preferences live in a temporary folder removed at exit.

#include "model/CollectFiles.h"
#include "page2/Page2Testing.h"
#include "pages/mediafolders/Page2Deletion.h"
#include "pages/mediafolders/Page2LibraryMatches.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2SelectionAnalysis.h"
#include "pages/mediafolders/Page2StateSync.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace rc;
using namespace rc::test;

namespace {

constexpr int kSubfolders = 100;
constexpr int kFilesPerSubfolder = 1000;
constexpr int kUsedEvery = 5; // 20,000 of 100,000
constexpr int kRounds = 9;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

MediaFolder makeTree(const QString &root)
{
    QList<MediaSubfolder> subfolders;
    for (int s = 0; s < kSubfolders; ++s) {
        const QString folder = QStringLiteral("%1/Shoot %2").arg(root).arg(s);
        QList<MediaFile> files;
        files.reserve(kFilesPerSubfolder);
        for (int f = 0; f < kFilesPerSubfolder; ++f) {
            MediaFile file;
            file.id = QUuid::createUuid();
            file.name = QStringLiteral("Clip %1 take %2.mov").arg(f % 997).arg(s * kFilesPerSubfolder + f);
            file.url = folder + u'/' + file.name;
            file.sizeBytes = 1000 + f;
            files.append(file);
        }
        subfolders.append(subfolderAt(folder, std::move(files)));
    }
    return folderAt(root, {}, std::move(subfolders));
}

FolderAnalysisResult usedAnalysis(const MediaFolder &tree, int every)
{
    QList<MediaFile> files;
    collectFiles(tree.subfolders, files);
    FolderAnalysisResult result;
    result.totalFiles = files.size();
    QList<LibraryMatch> matches(20);
    for (int i = 0; i < matches.size(); ++i) {
        matches[i].id = QUuid::createUuid();
        matches[i].libraryName = QStringLiteral("Library %1").arg(i);
        matches[i].libraryPath = QStringLiteral("/libs/Library %1.fcpbundle").arg(i);
    }
    qsizetype used = 0;
    for (qsizetype i = 0; i < files.size(); i += every, ++used)
        matches[used % matches.size()].matchedFiles.append(
            MatchedFile{QUuid::createUuid(), files[i].url, files[i].name});
    result.usedFiles = used;
    result.libraryMatches = matches;
    return result;
}

// The floor: every file of the tree visited once, kept unless a hash set of
// the used paths holds it.
qsizetype bareWalk(const QList<MediaSubfolder> &subfolders, const QSet<QString> &used, QList<MediaFile> &kept)
{
    for (const MediaSubfolder &subfolder : subfolders) {
        for (const MediaFile &file : subfolder.files)
            if (!used.contains(file.url))
                kept.append(file);
        bareWalk(subfolder.subfolders, used, kept);
    }
    return kept.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Page2Rig rig;
    const QString root = rig.env.root() + "/Drive/Media";
    const MediaFolder tree = makeTree(root);
    rig.folders.list = {tree};
    Page2ViewModel &model = rig.make();

    const FolderAnalysisResult shown = usedAnalysis(tree, kUsedEvery);
    model.selection().setSelectedFolderURL(root);
    model.selection().setAnalysisResult(shown);

    std::vector<double> collect, anchor;
    qsizetype collected = 0, walked = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool modelFirst = round % 2 == 0;
            QElapsedTimer timer;
            timer.start();
            if ((side == 0) == modelFirst) {
                collected = model.deletion().collectUnusedFiles().size();
                collect.push_back(timer.nsecsElapsed() / 1e6);
            } else {
                QList<MediaFile> kept;
                const QSet<QString> used = allMatchedFilePaths(shown.libraryMatches);
                walked = bareWalk(tree.subfolders, used, kept);
                anchor.push_back(timer.nsecsElapsed() / 1e6);
            }
        }
    }

    // Selecting: the stored analysis of a folder with 10,000 matched files.
    const QString small = rig.env.root() + "/Drive/Small";
    MediaFolder smallTree = makeTree(small);
    smallTree.subfolders.resize(10);
    rig.folders.list.append(smallTree);
    QDir().mkpath(small); // the existence check finds it
    model.stateSync().syncStateFromRegistry();
    rig.analyses.saveAnalysis(small, rig.clock.now(), usedAnalysis(smallTree, 1));
    std::vector<double> select;
    qsizetype matched = 0;
    for (int round = 0; round < kRounds; ++round) {
        model.selection().setSelectedFolderURL(root); // away and back again
        QElapsedTimer timer;
        timer.start();
        model.analysis().selectFolder(small);
        select.push_back(timer.nsecsElapsed() / 1e6);
        matched = model.libraryMatches().matchedFileMap().size();
        QCoreApplication::processEvents();
    }

    const double a = median(anchor);
    std::printf("load average %.2f, %d rounds, medians:\n", loadAverage(), kRounds);
    std::printf("  anchor: bare walk + hash-set filter (%lld kept)   %8.2f ms\n", qlonglong(walked), a);
    std::printf("  collectUnusedFiles (%lld kept, name order)        %8.2f ms  ratio %.2f\n", qlonglong(collected),
                median(collect), median(collect) / a);
    std::printf("  selectFolder, in memory, %lld matched files        %8.2f ms\n", qlonglong(matched),
                median(select));
    return collected == walked && matched == 10000 ? 0 : 1;
}
