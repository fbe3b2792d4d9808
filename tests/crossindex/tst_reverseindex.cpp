#include "core/UnicodeText.h"
#include "core/VolumePaths.h"
#include "crossindex/CrossAnalysisService.h"
#include "crossindex/ManagementFirstPaintGateView.h"
#include "crossindex/LibrariesFirstPaintGateView.h"
#include "crossindex/ReverseIndexBuilder.h"
#include "model/FileSizeFormat.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/FolderAnalysisStorageManager.h"
#include "storage/P2RestartProfiler.h"

#include "ReverseIndexFixture.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <limits>
#include <memory>

using namespace rc;
using namespace rc::test;

namespace {

const QString kLibA = QStringLiteral("/Volumes/Work/Alpha.fcpbundle");
const QString kLibB = QStringLiteral("/Volumes/Work/Beta.fcpbundle");

QStringList libraryPathsOf(const std::optional<QList<MediaSourceReference>> &refs)
{
    QStringList out;
    if (refs)
        for (const MediaSourceReference &r : *refs)
            out.append(r.libraryPath);
    return out;
}

// Gates that stay open until a given time.
struct Page3Gate : ManagementFirstPaintGateView {
    qint64 until = 0;
    qint64 managementActiveUntilMs() const override { return until; }
};
struct Page1Gate : LibrariesFirstPaintGateView {
    qint64 until = 0;
    qint64 librariesActiveUntilMs() const override { return until; }
};

} // namespace

class TestReverseIndex : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<P2RestartProfiler> m_profiler;
    std::unique_ptr<FCPLibraryStorageManager> m_store;
    std::unique_ptr<FolderAnalysisStorageManager> m_folders;
    std::unique_ptr<CrossAnalysisService> m_service;

    CrossAnalysisService::Libraries twoLibraries()
    {
        return {
            {kLibA, indexRecord({original("/Volumes/Media/shared.mov", 500), original(kLibA + "/Original Media/a.mov"),
                                 link("l1.mov", "/Volumes/Media/target.mov", 700), link("nolink.mov", std::nullopt, 800),
                                 original(kLibA + "/Original Media/zero.mov", 0)})},
            {kLibB, indexRecord({original("/Volumes/Media/shared.mov", 500)})},
        };
    }
    void build(const CrossAnalysisService::Libraries &libraries)
    {
        QCoro::waitFor(m_service->buildIndexAsync(libraries));
        drainEvents();
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_clock = std::make_unique<FakeClock>();
        m_profiler = std::make_unique<P2RestartProfiler>(*m_clock);
        m_store = std::make_unique<FCPLibraryStorageManager>(*m_clock, *m_profiler);
        m_folders = std::make_unique<FolderAnalysisStorageManager>(*m_clock, *m_profiler);
        m_service = std::make_unique<CrossAnalysisService>(*m_clock, *m_store, *m_folders);
    }
    void cleanup()
    {
        drainEvents();
        m_service.reset();
        m_folders.reset();
        m_store.reset();
        m_profiler.reset();
        m_clock.reset();
        m_env.reset();
        installManagementFirstPaintGateView(nullptr);
        installLibrariesFirstPaintGateView(nullptr);
    }

    void buildFromStoredRecords()
    {
        LogCapture log;
        QCOMPARE(reverseIndexView(), static_cast<ReverseIndexView *>(m_service.get()));
        QVERIFY(!m_service->isIndexReady());
        const auto libraries = twoLibraries();
        build(libraries);

        QVERIFY(m_service->isIndexReady());
        QVERIFY(m_service->hasMeaningfulIndex());
        QVERIFY(m_service->hasPendingPersist());
        QCOMPARE(m_service->currentSnapshotID(), LibrarySnapshotID::compute(libraries));
        QCOMPARE(m_service->indexedLibraryPaths(), (QSet<QString>{kLibA, kLibB}));
        // shared.mov, a.mov, target.mov, zero.mov: the link without a target
        // and the link's own location are no keys.
        QCOMPARE(m_service->primaryIndex().size(), 4);
        QVERIFY(!m_service->primaryIndex().contains("/lib/link/l1.mov"));
        const auto shared = m_service->references("/Volumes/Media/shared.mov");
        QCOMPARE(shared->size(), 2);
        QVERIFY(libraryPathsOf(shared).contains(kLibA) && libraryPathsOf(shared).contains(kLibB));
        const auto target = m_service->references("/Volumes/Media/target.mov");
        QCOMPARE(target->size(), 1);
        QCOMPARE(target->first().matchType, MatchType::symlink);
        QCOMPARE(target->first().libraryName, QStringLiteral("Alpha"));
        QCOMPARE(target->first().sizeBytes, 700);
        QVERIFY(!m_service->references("/Volumes/Media/unknown.mov"));
        // Zero-byte files have no name-size key; a link without target has one.
        QVERIFY(m_service->libraryRefKeys().contains(*ReverseIndexBuilder::nameSizeKey("nolink.mov", 800)));
        QVERIFY(!m_service->libraryRefKeys().contains(QStringLiteral("zero.mov") + QChar(0) + "0"));
        QCOMPARE(m_service->libraryRefKeys().size(), 4);
        QCOMPARE(log.linesContaining(QStringLiteral("📇 [CrossAnalysis] 역인덱스 async 빌드 완료: 4개 경로, 5개 참조 (")).size(), 1);
    }

    // A library linking through a linked folder is found under the real
    // folder's path too, as a folder scan names the file; a link whose way
    // has no linked folder gives one row; an update takes both rows away.
    void aLinkThroughALinkedFolderIsFoundUnderTheRealFolder()
    {
        const QString real = m_env->root() + "/Media/Shoot";
        QVERIFY(QDir().mkpath(real));
        QVERIFY(QFile::link(real, m_env->root() + "/Media/Alias"));
        const QString alias = m_env->root() + "/Media/Alias";
        build({{kLibA, indexRecord({link("a.mov", alias + "/a.mov", 700)})},
               {kLibB, indexRecord({link("b.mov", real + "/b.mov", 700)})}});
        QCOMPARE(libraryPathsOf(m_service->references(real + "/a.mov")), QStringList{kLibA});
        QCOMPARE(libraryPathsOf(m_service->references(alias + "/a.mov")), QStringList{kLibA});
        QCOMPARE(libraryPathsOf(m_service->references(real + "/b.mov")), QStringList{kLibB});
        QVERIFY(!m_service->references(alias + "/b.mov"));
        QCoro::waitFor(m_service->updateIndex(kLibA, indexRecord({link("a.mov", "/Volumes/Other/a.mov", 700)})));
        QVERIFY(!m_service->references(real + "/a.mov"));
        QVERIFY(!m_service->references(alias + "/a.mov"));
    }

    void emptyBuildIsReadyButNotMeaningful()
    {
        LogCapture log;
        build({});
        QVERIFY(m_service->isIndexReady());
        QVERIFY(!m_service->hasMeaningfulIndex());
        QVERIFY(!m_service->hasPendingPersist());
        QCOMPARE(log.linesContaining(QStringLiteral("빌드 완료: 0개 경로, 0개 참조")).size(), 1);
    }

    void stableKeyFindsAnotherMountPath()
    {
        // The volume-key cache knows the indexed path and a second spelling
        // of the same file; a third path has no key at all.
        PathCacheQueue::shared().barrierAsync([] {
            setCachedVolumeKey("/Volumes/Media/shared.mov", QStringLiteral("Media:shared.mov"));
            setCachedVolumeKey("/mnt/media/shared.mov", QStringLiteral("Media:shared.mov"));
        });
        PathCacheQueue::shared().drain();
        build(twoLibraries());
        QCOMPARE(m_service->references("/mnt/media/shared.mov")->size(), 2);
        QCOMPARE(m_service->stableKeyIndex().value("Media:shared.mov").size(), 2);
        QVERIFY(!m_service->references("/mnt/media/other.mov"));
    }

    void libraryUsagesByNameAndSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QStringList>("libraries");
        QTest::newRow("same name, both libraries") << "shared.mov" << qint64(500) << QStringList{kLibA, kLibB};
        QTest::newRow("letter case differs") << "SHARED.MOV" << qint64(500) << QStringList{kLibA, kLibB};
        QTest::newRow("size differs") << "shared.mov" << qint64(501) << QStringList{};
        QTest::newRow("link without target") << "nolink.mov" << qint64(800) << QStringList{kLibA};
        QTest::newRow("zero bytes never matches") << "zero.mov" << qint64(0) << QStringList{};
        QTest::newRow("unknown size") << "shared.mov" << qint64(-1) << QStringList{};
    }
    void libraryUsagesByNameAndSize()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(QStringList, libraries);
        build(twoLibraries());
        QStringList found = libraryPathsOf(m_service->libraryUsages(name, size));
        found.sort();
        QCOMPARE(found, libraries);
    }

    // The key is made without intermediate texts for ASCII names: it must
    // be the plain form's text for every name, ASCII or not.
    void nameSizeKeyIsTheLowerCasedCanonicalNameAndTheSize_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::newRow("mixed case") << "A001_C002.MOV" << qint64(1000000001);
        QTest::newRow("punctuation and digits") << "[Day 1] take-3_@0.mov" << qint64(7);
        QTest::newRow("one byte") << "a" << qint64(1);
        QTest::newRow("largest size") << "Z.MXF" << std::numeric_limits<qint64>::max();
        QTest::newRow("decomposed accent") << QString::fromUtf8("Cafe\u0301.MOV") << qint64(42);
        QTest::newRow("composed accent") << QString::fromUtf8("CAF\u00c9.mov") << qint64(42);
        QTest::newRow("dotted capital I") << QString::fromUtf8("\u0130STANBUL.mov") << qint64(5);
        QTest::newRow("sharp s") << QString::fromUtf8("STRA\u00dfE.mov") << qint64(5);
        QTest::newRow("outside the BMP") << QString::fromUtf8("\U0001F3AC CLIP.mov") << qint64(9);
        QTest::newRow("Hangul") << QString::fromUtf8("\ud074\ub9bd.MOV") << qint64(9);
    }
    void nameSizeKeyIsTheLowerCasedCanonicalNameAndTheSize()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        const QString plain = canonicalText(name.toLower()) + QChar(u'\0') + QString::number(size);
        QCOMPARE(ReverseIndexBuilder::nameSizeKey(name, size), std::optional(plain));
    }

    void updateReplacesOneLibrary()
    {
        build(twoLibraries());
        // A moved every file: nothing of it stays under the old paths, and its
        // old name-size keys leave libraryRefKeys.
        const StoredLibraryData moved = indexRecord({original("/Volumes/New/fresh.mov", 900)});
        QCoro::waitFor(m_service->updateIndex(kLibA, moved));
        QCOMPARE(libraryPathsOf(m_service->references("/Volumes/Media/shared.mov")), QStringList{kLibB});
        QVERIFY(!m_service->references("/Volumes/Media/target.mov"));
        QCOMPARE(libraryPathsOf(m_service->references("/Volumes/New/fresh.mov")), QStringList{kLibA});
        QCOMPARE(m_service->libraryRefKeys(),
                 (QSet<QString>{*ReverseIndexBuilder::nameSizeKey("shared.mov", 500),
                                *ReverseIndexBuilder::nameSizeKey("fresh.mov", 900)}));
        QVERIFY(m_service->libraryUsages("l1.mov", 700).isEmpty());
        // A second identical update replaces instead of adding duplicates.
        QCoro::waitFor(m_service->updateIndex(kLibA, moved));
        QCOMPARE(m_service->references("/Volumes/New/fresh.mov")->size(), 1);
        QCOMPARE(m_service->libraryUsages("fresh.mov", 900).size(), 1);
    }

    void updateOfNewLibraryAppends()
    {
        build(twoLibraries());
        const QString libC = "/Volumes/Work/Gamma.fcpbundle";
        QCoro::waitFor(m_service->updateIndex(libC, indexRecord({original("/Volumes/Media/shared.mov", 500)})));
        QVERIFY(m_service->indexedLibraryPaths().contains(libC));
        QCOMPARE(libraryPathsOf(m_service->references("/Volumes/Media/shared.mov")).last(), libC);
    }

    void removalDropsReferencesAndKeys()
    {
        build(twoLibraries());
        m_service->removeLibraryEntries(kLibA);
        QVERIFY(!m_service->indexedLibraryPaths().contains(kLibA));
        QCOMPARE(m_service->primaryIndex().size(), 1);
        QCOMPARE(m_service->libraryRefKeys().size(), 1);
        QVERIFY(m_service->hasMeaningfulIndex());
    }

    void updateDuringBuildIsAppliedAfterIt()
    {
        const StoredLibraryData newer = indexRecord({original("/Volumes/New/late.mov", 42)});
        auto buildTask = m_service->buildIndexAsync(twoLibraries());
        auto updateTask = m_service->updateIndex(kLibA, newer);
        QCoro::waitFor(buildTask);
        QCoro::waitFor(updateTask);
        QCOMPARE(libraryPathsOf(m_service->references("/Volumes/New/late.mov")), QStringList{kLibA});
        QCOMPARE(libraryPathsOf(m_service->references("/Volumes/Media/shared.mov")), QStringList{kLibB});
    }

    void overlappingUpdatesLandInCallOrder()
    {
        build(twoLibraries());
        auto first = m_service->updateIndex(kLibA, indexRecord({original("/Volumes/New/first.mov")}));
        auto second = m_service->updateIndex(kLibA, indexRecord({original("/Volumes/New/second.mov")}));
        auto removeB = m_service->updateIndex(kLibB, indexRecord({}));
        QCoro::waitFor(first);
        QCoro::waitFor(second);
        QCoro::waitFor(removeB);
        QVERIFY(!m_service->references("/Volumes/New/first.mov"));
        QCOMPARE(libraryPathsOf(m_service->references("/Volumes/New/second.mov")), QStringList{kLibA});
        QVERIFY(!m_service->references("/Volumes/Media/shared.mov"));
    }

    void updateWaitsForFirstPaintGates()
    {
        build(twoLibraries());
        Page3Gate page3;
        page3.until = m_clock->monotonicMs() + 3000;
        installManagementFirstPaintGateView(&page3);
        Page1Gate page1;
        page1.until = m_clock->monotonicMs() + 1500;
        installLibrariesFirstPaintGateView(&page1);
        const int persistSleeper = m_clock->pendingSleepers(); // the build's debounced save
        bool done = false;
        auto run = [&]() -> QCoro::Task<> {
            co_await m_service->updateIndex(kLibB, indexRecord({}));
            done = true;
        };
        auto task = run();
        QTRY_VERIFY_WITH_TIMEOUT(m_clock->pendingSleepers() > persistSleeper, 5000); // after the pairs' computation
        m_clock->advance(std::chrono::milliseconds(900));
        drainEvents();
        QVERIFY(!done);
        QVERIFY(m_service->references("/Volumes/Media/shared.mov")->size() == 2);
        m_clock->advance(std::chrono::milliseconds(150)); // page 3's 1 s cap; then page 1 until 1.5 s
        drainEvents();
        QTRY_VERIFY_WITH_TIMEOUT(m_clock->pendingSleepers() > persistSleeper, 5000);
        QVERIFY(!done);
        QTRY_VERIFY_WITH_TIMEOUT(m_clock->pendingSleepers() > persistSleeper, 5000);
        m_clock->advance(std::chrono::milliseconds(500));
        drainEvents();
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QCOMPARE(m_service->references("/Volumes/Media/shared.mov")->size(), 1);
    }

    void libraryMatchesGroupsByLibrary()
    {
        build(twoLibraries());
        const QString path = "/Volumes/Media/shared.mov";
        const FolderAnalysisResult result = CrossAnalysisService::libraryMatches(path, *m_service->references(path));
        QCOMPARE(result.totalFiles, 1);
        QCOMPARE(result.usedFiles, 1);
        QCOMPARE(result.libraryMatches.size(), 2);
        for (const LibraryMatch &m : result.libraryMatches) {
            QCOMPARE(m.matchedFiles.size(), 1);
            QCOMPARE(m.matchedFiles.first().filePath, path);
            QCOMPARE(m.matchedFiles.first().size, formatFileSize(500, NoSizeText::emptyBelowOne));
        }
        const FolderAnalysisResult none = CrossAnalysisService::libraryMatches(path, {});
        QCOMPARE(none.usedFiles, 0);
        QVERIFY(none.libraryMatches.isEmpty());
        QVERIFY(CrossAnalysisService::makeLibraryMatch(kLibA, {}, path).libraryName.isEmpty());
    }

    void displayNameDropsExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("bundle") << "/Volumes/W/My Film.fcpbundle" << "My Film";
        QTest::newRow("dots in name") << "/a/v1.2 cut.fcpbundle" << "v1.2 cut";
        QTest::newRow("trailing slash") << "/a/Film.fcpbundle/" << "Film";
        QTest::newRow("no extension") << "/a/Film" << "Film";
    }
    void displayNameDropsExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(ReverseIndexBuilder::libraryDisplayName(path), name);
    }
};

QTEST_GUILESS_MAIN(TestReverseIndex)
#include "tst_reverseindex.moc"
