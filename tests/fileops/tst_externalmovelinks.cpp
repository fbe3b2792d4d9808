// External moves and the links that reach the moved files: a destination that
// already holds the source, the re-pointing of every stored library's links
// (also before the store has read its file), and the fault matrix over two
// volumes and three libraries, after which no byte is lost and every link
// leads to a file or is named.

#include "fileops/ExternalToExternalTransferService.h"
#include "fileops/FileTransferService.h"
#include "fileops/LibrarySymlinkEmbedService.h"
#include "fileops/LinkedLibrariesFixture.h"
#include "platform/SymbolicLink.h"
#include "storage/P2RestartProfiler.h"
#include "support/FakeClock.h"
#include "support/FaultPlan.h"

#include <QTest>

#include <unistd.h>

using namespace rc;
using rc::test::FaultPlan;
using rc::test::LinkedLibrariesFixture;
namespace E2E = rc::ExternalToExternalTransferService;

namespace {

const QString kTag = QStringLiteral("[test]");

ExternalTransferItem itemFor(const QString &path)
{
    ExternalSourceFile source;
    source.id = QUuid::createUuid();
    source.url = path;
    source.name = QFileInfo(path).fileName();
    source.sizeBytes = QFileInfo(path).size();
    return ExternalTransferItem::queued(source);
}

} // namespace

class TestExternalMoveLinks : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_store = std::make_unique<FCPLibraryStorageManager>(m_clock, m_profiler);
    }
    void cleanup()
    {
        m_store.reset();
        m_env.reset();
    }

    // A destination whose file of that name is the source itself is no
    // conflict, and the run leaves the file where it is, reported as already
    // there, whatever the resolution says.
    void aDestinationHoldingTheSourceIsNoConflict_data()
    {
        QTest::addColumn<QString>("destination"); // below the test root
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<bool>("sameFile");
        QTest::newRow("the source's own folder, move") << "Media" << TransferMode::move << true;
        QTest::newRow("the source's own folder, backup") << "Media" << TransferMode::backup << true;
        QTest::newRow("the folder through a symbolic link") << "MediaLink" << TransferMode::move << true;
        QTest::newRow("the folder through a link, trailing slash") << "MediaLink/" << TransferMode::relocate << true;
        QTest::newRow("another name of the same file (hard link)") << "Hard" << TransferMode::move << true;
        // A case-sensitive volume: another letter case is another folder, and
        // its file is a true conflict.
        QTest::newRow("another letter case, another folder") << "MEDIA" << TransferMode::move << false;
        QTest::newRow("a sibling sharing the name's start") << "Media 2" << TransferMode::move << false;
    }
    void aDestinationHoldingTheSourceIsNoConflict()
    {
        QFETCH(QString, destination);
        QFETCH(TransferMode, mode);
        QFETCH(bool, sameFile);
        const QString media = m_env->root() + "/Media", source = media + "/clip.mov";
        const QByteArray bytes = LinkedLibrariesFixture::contentOf("clip.mov");
        LinkedLibrariesFixture::write(source, bytes);
        QVERIFY(QFile::link(media, m_env->root() + "/MediaLink"));
        QDir().mkpath(m_env->root() + "/Hard");
        QCOMPARE(::link(QFile::encodeName(source).constData(), QFile::encodeName(m_env->root() + "/Hard/clip.mov").constData()), 0);
        LinkedLibrariesFixture::write(m_env->root() + "/MEDIA/clip.mov", "another clip");
        LinkedLibrariesFixture::write(m_env->root() + "/Media 2/clip.mov", "a third clip");
        const QString folder = m_env->root() + "/" + destination;
        const ExternalTransferItem item = itemFor(source);

        const QList<ExternalConflictItem> conflicts = E2E::detectConflicts({item}, folder);
        QCOMPARE(conflicts.isEmpty(), sameFile);

        // The sheet's default for a conflict row.
        const QHash<QUuid, ConflictResolution> choices{{item.id, ConflictResolution::overwrite}};
        QList<TransferFileStatus::Kind> statuses;
        const E2E::Run run = QCoro::waitFor(E2E::transfer(
            {item}, folder, mode, choices,
            [&](const ExternalTransferItem &, const TransferFileStatus &s) { statuses.append(s.kind); },
            FileJobControl{}, &m_clock));
        QCOMPARE(run.results.size(), 1);
        QVERIFY(run.results[0].success);
        QCOMPARE(run.results[0].alreadyThere, sameFile);
        if (sameFile) {
            QCOMPARE(run.results[0].newPath, source);
            QCOMPARE(statuses, QList<TransferFileStatus::Kind>{TransferFileStatus::Kind::skipped});
            QCOMPARE(run.outcomeOf(item.id), FileJobOutcome::skipped);
            QCOMPARE(LinkedLibrariesFixture::read(source), bytes);
        } else {
            QCOMPARE(LinkedLibrariesFixture::read(QDir::cleanPath(folder) + "/clip.mov"), bytes);
            QCOMPARE(QFile::exists(source), mode != TransferMode::move);
        }
    }

    // The links of every stored library that lead to a moved file, however
    // the move's key and the link spell the file.
    void relinkTable_data()
    {
        QTest::addColumn<QString>("key");      // the moved file's old path, below the media folder
        QTest::addColumn<QString>("stored");   // the link's stored target ("rel:" relative to its folder)
        QTest::addColumn<QString>("atLink");   // what stands at the link's place: link, file
        QTest::addColumn<bool>("targetThere"); // the new place holds the file
        QTest::addColumn<bool>("updated");
        QTest::addColumn<bool>("failed");
        QTest::newRow("plain key, absolute link") << "clip.mov" << "abs" << "link" << true << true << false;
        QTest::newRow("key with a dot") << "./clip.mov" << "abs" << "link" << true << true << false;
        QTest::newRow("key with dot-dot") << "sub/../clip.mov" << "abs" << "link" << true << true << false;
        QTest::newRow("key in another letter case") << "CLIP.mov" << "abs" << "link" << true << false << false;
        QTest::newRow("key naming a sibling sharing the name's start") << "clip.mov 2" << "abs" << "link" << true
                                                                         << false << false;
        QTest::newRow("relative link") << "clip.mov" << "rel" << "link" << true << true << false;
        QTest::newRow("a regular file at the link's place") << "clip.mov" << "abs" << "file" << true << false << true;
        QTest::newRow("the new target missing") << "clip.mov" << "abs" << "link" << false << false << true;
    }
    void relinkTable()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, atLink);
        QFETCH(bool, targetThere);
        QFETCH(bool, updated);
        QFETCH(bool, failed);
        const QString media = m_env->root() + "/Media", moved = m_env->root() + "/Dest/clip.mov";
        QDir().mkpath(media + "/sub");
        if (targetThere)
            LinkedLibrariesFixture::write(moved, "clip");
        const QString link = m_env->root() + "/B.fcpbundle/Day/Original Media/clip.mov";
        QDir().mkpath(QFileInfo(link).absolutePath());
        const QString target = stored == "rel" ? QStringLiteral("../../../Media/clip.mov") : media + "/clip.mov";
        if (atLink == "file")
            LinkedLibrariesFixture::write(link, "a real file");
        else
            QVERIFY(QFile::link(target, link));
        StoredLibraryData record;
        FCPMediaFile file;
        file.id = QUuid::createUuid();
        file.url = link;
        file.name = "clip.mov";
        file.isSymlink = true;
        file.symlinkTarget = target;
        record.symbolicLinkFiles = QList<FCPMediaFile>{file};
        m_store->replaceAllLibraryData({{m_env->root() + "/B.fcpbundle", record}});

        FileTransferService service(*m_store, m_clock);
        const auto result = QCoro::waitFor(service.updateOtherLibrarySymlinks({{media + "/" + key, moved}}, {}));
        QCOMPARE(result.updatedCount, updated ? 1 : 0);
        QCOMPARE(result.failedByLibrary.size(), failed ? 1 : 0);
        if (atLink == "link")
            QCOMPARE(platform::symbolicLinkDestination(link), updated ? moved : target);
        else
            QCOMPARE(LinkedLibrariesFixture::read(link), QByteArray("a real file"));
        if (failed) {
            const auto swaps = result.failedSwapsByLibrary.value(m_env->root() + "/B.fcpbundle");
            QCOMPARE(swaps.size(), 1);
            QCOMPARE(swaps[0].fileId, file.id);
            QCOMPARE(swaps[0].newTarget, moved);
            // The old file is gone only from the link's view: nothing moved it here.
            QCOMPARE(swaps[0].leadsNowhere, atLink == "link");
        }
    }

    // Another program (the editor) re-points a library's link after the
    // record was made: before the follow-up, or between the follow-up's
    // check and its swap. The link keeps that program's text and is named
    // as changed; a link written again with the same text is still turned.
    void aLinkRePointedByAnotherProgramIsLeftAsItIs_data()
    {
        QTest::addColumn<QString>("when");  // before, atSwap
        QTest::addColumn<QString>("text");  // other: another file; same: the record's own text again
        QTest::addColumn<bool>("turned");
        QTest::newRow("re-pointed before the follow-up") << "before" << "other" << false;
        QTest::newRow("re-pointed as the new link is swapped in") << "atSwap" << "other" << false;
        QTest::newRow("written again with the same text") << "before" << "same" << true;
        QTest::newRow("written again with the same text at the swap") << "atSwap" << "same" << true;
    }
    void aLinkRePointedByAnotherProgramIsLeftAsItIs()
    {
        QFETCH(QString, when);
        QFETCH(QString, text);
        QFETCH(bool, turned);
        const QString old = m_env->root() + "/Media/clip.mov", moved = m_env->root() + "/Dest/clip.mov";
        const QString other = m_env->root() + "/Other/clip.mov";
        LinkedLibrariesFixture::write(moved, "clip");
        LinkedLibrariesFixture::write(other, "the editor's choice");
        const QString link = m_env->root() + "/B.fcpbundle/Day/Original Media/clip.mov";
        QDir().mkpath(QFileInfo(link).absolutePath());
        QVERIFY(QFile::link(old, link));
        StoredLibraryData record;
        FCPMediaFile file;
        file.id = QUuid::createUuid();
        file.url = link;
        file.name = "clip.mov";
        file.isSymlink = true;
        file.symlinkTarget = old;
        record.symbolicLinkFiles = QList<FCPMediaFile>{file};
        m_store->replaceAllLibraryData({{m_env->root() + "/B.fcpbundle", record}});

        const QString editorText = text == "other" ? other : old;
        const auto rePoint = [&] {
            QFile::remove(link);
            QFile::link(editorText, link);
        };
        int linkSteps = 0;
        if (when == "before")
            rePoint();
        else
            platform::setFaultInjectorForTesting([&](platform::FileOperation op) {
                // The second link step: the new link is made, its exchange comes next.
                if (op == platform::FileOperation::link && ++linkSteps == 2)
                    rePoint();
                return 0;
            });
        FileTransferService service(*m_store, m_clock);
        const auto result = QCoro::waitFor(service.updateOtherLibrarySymlinks({{old, moved}}, {}));
        platform::setFaultInjectorForTesting({});
        if (when == "atSwap")
            QVERIFY(linkSteps >= 2);
        QCOMPARE(platform::symbolicLinkDestination(link), turned ? moved : editorText);
        QCOMPARE(result.updatedCount, turned ? 1 : 0);
        const auto swaps = result.failedSwapsByLibrary.value(m_env->root() + "/B.fcpbundle");
        QCOMPARE(swaps.size(), turned ? 0 : 1);
        if (!turned) {
            QVERIFY(swaps[0].changedMeanwhile);
            QVERIFY(!swaps[0].leadsNowhere);
        }
        // Nothing but the link in its folder: no temporary link left behind.
        QCOMPARE(QDir(QFileInfo(link).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                 QDir::NoDotAndDotDot),
                 QStringList{"clip.mov"});
    }

    // Two libraries on one file and one library on two files, absolute and
    // relative links, all re-pointed; the selected library too when it is not
    // excluded.
    void everyLibraryFollowsTheMovedFiles()
    {
        LinkedLibrariesFixture fixture(*m_env);
        m_store->replaceAllLibraryData(fixture.records());
        QList<QPair<QString, QString>> moves;
        for (const QString &name : {QStringLiteral("clip1.mov"), QStringLiteral("clip2.mov")}) {
            QVERIFY(QFile::rename(fixture.media + "/" + name, fixture.destination + "/" + name));
            moves.append({fixture.media + "/" + name, fixture.destination + "/" + name});
        }
        FileTransferService service(*m_store, m_clock);
        const auto result = QCoro::waitFor(service.updateOtherLibrarySymlinks(moves, {}));
        QCOMPARE(result.updatedCount, 4);
        QCOMPARE(result.updatedByLibrary.value(fixture.library("Lib1").path).size(), 2);
        QCOMPARE(result.updatedByLibrary.value(fixture.library("Lib2").path).size(), 1);
        QCOMPARE(result.updatedByLibrary.value(fixture.library("Lib3").path).size(), 1);
        for (const QString &lib : {QStringLiteral("Lib1"), QStringLiteral("Lib2")})
            QCOMPARE(platform::symbolicLinkDestination(fixture.link(lib, "clip1.mov").url),
                     fixture.destination + "/clip1.mov");
        QCOMPARE(platform::symbolicLinkDestination(fixture.link("Lib3", "clip2.mov").url),
                 fixture.destination + "/clip2.mov");
        QCOMPARE(platform::symbolicLinkDestination(fixture.link("Lib2", "clip3.mov").url), fixture.media + "/clip3.mov");
    }

    // Before the store has read its file, the libraries only the file knows
    // are re-pointed too, and an embed keeps a source they link to.
    void aStoreNotYetLoadedStillCountsEveryLibrary()
    {
        LinkedLibrariesFixture fixture(*m_env);
        {
            P2RestartProfiler profiler(m_clock);
            FCPLibraryStorageManager writer(m_clock, profiler);
            writer.replaceAllLibraryData(fixture.records());
            writer.waitForWrites();
        }
        QVERIFY(QFile::rename(fixture.media + "/clip1.mov", fixture.destination + "/clip1.mov"));
        FileTransferService service(*m_store, m_clock);
        QVERIFY(!m_store->hasLoadedFromDisk());
        const auto result = QCoro::waitFor(service.updateOtherLibrarySymlinks(
            {{fixture.media + "/clip1.mov", fixture.destination + "/clip1.mov"}}, {}));
        QCOMPARE(result.updatedCount, 2);
        QCOMPARE(platform::symbolicLinkDestination(fixture.link("Lib2", "clip1.mov").url),
                 fixture.destination + "/clip1.mov");

        // Lib1 embeds its link to clip2, which Lib3 (known only to the file)
        // links to as well.
        auto store = std::make_unique<FCPLibraryStorageManager>(m_clock, m_profiler);
        QVERIFY(!store->hasLoadedFromDisk());
        LibrarySymlinkEmbedService embedder(*store, m_clock);
        const FCPMediaFile clip2 = fixture.link("Lib1", "clip2.mov");
        const auto run = QCoro::waitFor(embedder.embed({{clip2}}, LibraryEmbedMode::moveAndDelete,
                                                        LibrarySymlinkEmbedService::PermanentDeletion::never, {}, {}));
        QCOMPARE(run.results.size(), 1);
        QVERIFY(run.results[0].success);
        QCOMPARE(run.keptInUsePaths, QStringList{fixture.media + "/clip2.mov"});
        QVERIFY(run.deletedPaths.isEmpty());
        QVERIFY(platform::existsFollowingLinks(fixture.link("Lib3", "clip2.mov").url));
    }

    // Every step of every file operation failing in turn, for the three
    // external modes across two volumes (and a move within one, whose rename
    // can fail) and for both embed modes. After each case every byte of every
    // file is at its old place or its new one, and every library link leads
    // to a file or is named (a failed swap of a moved file, an embed whose
    // link could not be put back).
    void faultMatrix_data()
    {
        QTest::addColumn<QString>("flow");
        QTest::addColumn<int>("step");
        for (const char *flow : {"backup", "relocate", "move", "move within a volume", "embed copy", "embed move"}) {
            const int steps = countSteps(QString::fromLatin1(flow));
            QVERIFY2(steps > 0, flow);
            for (int step = 1; step <= steps; ++step)
                QTest::addRow("%s step %d", flow, step) << QString::fromLatin1(flow) << step;
        }
    }
    void faultMatrix()
    {
        QFETCH(QString, flow);
        QFETCH(int, step);
        LinkedLibrariesFixture fixture(*m_env);
        m_store->replaceAllLibraryData(fixture.records());
        FlowReport report;
        {
            FaultPlan plan(std::nullopt, step);
            plan.setRenamesCrossVolumes(flow != "move within a volume");
            report = runFlow(flow, fixture);
            QVERIFY(plan.fired());
        }
        for (const QString &name : LinkedLibrariesFixture::names()) {
            QStringList embedded{fixture.volumeA + "/Dest/" + name};
            for (const auto &library : fixture.libraries)
                embedded.append(library.path + "/Day/Original Media/" + name);
            QVERIFY2(fixture.bytesSomewhere(name, embedded), qPrintable(name + " lost its bytes"));
        }
        for (const auto &library : fixture.libraries)
            for (const FCPMediaFile &link : *library.record.symbolicLinkFiles)
                QVERIFY2(platform::existsFollowingLinks(link.url) || report.named.contains(link.id),
                         qPrintable(link.url + " leads nowhere unnamed"));
    }

private:
    struct FlowReport {
        QSet<QUuid> named; // links reported as leading nowhere
    };

    // What page 3 does with the services: the external move then the
    // re-pointing of every library, or Lib1's embed.
    FlowReport runFlow(const QString &flow, const LinkedLibrariesFixture &fixture)
    {
        FlowReport report;
        if (flow.startsWith("embed")) {
            QList<LibrarySymlinkEmbedService::Input> inputs;
            for (const FCPMediaFile &link : *fixture.library("Lib1").record.symbolicLinkFiles)
                inputs.append({link});
            LibrarySymlinkEmbedService embedder(*m_store, m_clock);
            const auto run = QCoro::waitFor(embedder.embed(
                inputs, flow == "embed move" ? LibraryEmbedMode::moveAndDelete : LibraryEmbedMode::copy,
                LibrarySymlinkEmbedService::PermanentDeletion::always, {}, {}));
            for (const auto &result : run.results)
                if (result.requiresIntegrityCheck)
                    report.named.insert(result.fileID);
            return report;
        }
        QList<ExternalTransferItem> items;
        for (const QString &name : LinkedLibrariesFixture::names())
            items.append(itemFor(fixture.media + "/" + name));
        const TransferMode mode = flow == "backup" ? TransferMode::backup
                                  : flow == "relocate" ? TransferMode::relocate
                                                       : TransferMode::move;
        QString destination = fixture.destination;
        if (flow == "move within a volume") {
            destination = fixture.volumeA + "/Dest";
            QDir().mkpath(destination);
        }
        const E2E::Run run =
            QCoro::waitFor(E2E::transfer(items, destination, mode, {}, {}, FileJobControl{}, &m_clock));
        if (mode == TransferMode::backup)
            return report;
        QList<QPair<QString, QString>> moves;
        for (const ExternalTransferResult &result : run.results)
            if (result.success && result.newPath && !result.alreadyThere)
                moves.append({result.oldPath, *result.newPath});
        FileTransferService service(*m_store, m_clock);
        const auto relinked = QCoro::waitFor(service.updateOtherLibrarySymlinks(moves, {}));
        for (const auto &swaps : relinked.failedSwapsByLibrary)
            for (const auto &swap : swaps)
                if (swap.leadsNowhere)
                    report.named.insert(swap.fileId);
        return report;
    }

    int countSteps(const QString &flow)
    {
        init();
        int steps = 0;
        {
            LinkedLibrariesFixture fixture(*m_env);
            m_store->replaceAllLibraryData(fixture.records());
            FaultPlan counting;
            counting.setRenamesCrossVolumes(flow != "move within a volume");
            runFlow(flow, fixture);
            steps = counting.steps();
        }
        cleanup();
        return steps;
    }

    test::FakeClock m_clock;
    P2RestartProfiler m_profiler{m_clock};
    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<FCPLibraryStorageManager> m_store;
};

QTEST_GUILESS_MAIN(TestExternalMoveLinks)
#include "tst_externalmovelinks.moc"
