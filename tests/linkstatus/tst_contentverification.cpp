#include "LinkStatusTesting.h"

#include "linkstatus/ContentVerification.h"

#include <QTest>

using namespace rc;
using namespace rc::test;

namespace {

ContentVerificationProbe probeOf(const QString &reference, const QStringList &candidates, const QString &name,
                                 qint64 size)
{
    ContentVerificationProbe probe;
    probe.referencePath = reference;
    probe.referenceNormalized = reference;
    probe.expectedName = name;
    probe.expectedSize = size;
    for (const QString &path : candidates)
        probe.candidates.append(ContentVerificationCandidate{path, path, std::nullopt, std::nullopt});
    return probe;
}

} // namespace

class ContentVerificationTest : public QObject
{
    Q_OBJECT

private slots:
    void pairsOfOneNameAndSize_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("differAt"); // -1: identical
        QTest::addColumn<bool>("verified");
        QTest::newRow("identical, small") << qint64(1000) << qint64(-1) << true;
        QTest::newRow("identical, large") << qint64(600000) << qint64(-1) << true;
        QTest::newRow("first byte differs") << qint64(600000) << qint64(0) << false;
        QTest::newRow("last byte differs") << qint64(600000) << qint64(599999) << false;
        QTest::newRow("small, one byte differs") << qint64(1000) << qint64(500) << false;
    }
    void pairsOfOneNameAndSize()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, differAt);
        QFETCH(bool, verified);
        TestEnvironment env;
        const QString reference = writePattern(env.root() + "/A/clip.mov", size);
        const QString copy = writePattern(env.root() + "/B/clip.mov", size);
        if (differAt >= 0) {
            QFile file(copy);
            QVERIFY(file.open(QIODevice::ReadWrite));
            file.seek(differAt);
            file.write("\x01", 1);
        }
        StampedDigestCache digests;
        const ContentProbeResult result =
            runContentProbe(probeOf(reference, {copy}, "clip.mov", size), CancellationToken::none(), digests);
        QCOMPARE(result.verified, verified ? QStringList{copy} : QStringList{});
        QCOMPARE(result.mismatched, verified ? QStringList{} : QStringList{copy});
        QCOMPARE(result.records.size(), verified ? 1 : 0);
    }

    void namesAndSizesDecideBeforeContent_data()
    {
        QTest::addColumn<QString>("copyName");
        QTest::addColumn<qint64>("expectedSize");
        QTest::addColumn<qint64>("copySize");
        QTest::addColumn<bool>("verified");
        QTest::newRow("name differs in case only") << "CLIP.MOV" << qint64(5000) << qint64(5000) << true;
        QTest::newRow("a number added") << "clip 2.mov" << qint64(5000) << qint64(5000) << false;
        QTest::newRow("another extension") << "clip.mp4" << qint64(5000) << qint64(5000) << false;
        // Sizes are compared from 4097 bytes up; below, the digests decide.
        QTest::newRow("expected 4096, other size") << "clip.mov" << qint64(4096) << qint64(4000) << true;
        QTest::newRow("expected 4097, other size") << "clip.mov" << qint64(4097) << qint64(4000) << false;
    }
    void namesAndSizesDecideBeforeContent()
    {
        QFETCH(QString, copyName);
        QFETCH(qint64, expectedSize);
        QFETCH(qint64, copySize);
        QFETCH(bool, verified);
        TestEnvironment env;
        const QString reference = writePattern(env.root() + "/A/clip.mov", copySize);
        const QString copy = writePattern(env.root() + "/B/" + copyName, copySize);
        StampedDigestCache digests;
        const ContentProbeResult result =
            runContentProbe(probeOf(reference, {copy}, "clip.mov", expectedSize), CancellationToken::none(), digests);
        QCOMPARE(result.verified.size(), verified ? 1 : 0);
        QCOMPARE(result.mismatched.size(), verified ? 0 : 1);
    }

    void anUnreadableReferenceDecidesOnlyNames()
    {
        TestEnvironment env;
        // A folder where the reference should be: it exists, but has no content to read.
        const QString reference = env.root() + "/A/clip.mov";
        QVERIFY(QDir().mkpath(reference));
        const QString same = writePattern(env.root() + "/B/clip.mov", 5000);
        const QString renamed = writePattern(env.root() + "/C/clip 2.mov", 5000);
        StampedDigestCache digests;
        const ContentProbeResult result = runContentProbe(probeOf(reference, {same, renamed}, "clip.mov", 5000),
                                                          CancellationToken::none(), digests);
        QVERIFY(result.verified.isEmpty());
        QCOMPARE(result.mismatched, QStringList{renamed});
    }

    void stampsAreSizeAndSecond()
    {
        TestEnvironment env;
        const QString a = writePattern(env.root() + "/a.mov", 100, 1);
        const QString b = writePattern(env.root() + "/b.mov", 100, 2);
        const QDateTime when = QDateTime::fromSecsSinceEpoch(1700000000).addMSecs(700);
        QVERIFY(touchFile(a, when));
        QVERIFY(touchFile(b, when.addMSecs(200)));
        QCOMPARE(fileStamp(a), (std::optional<FileStamp>(FileStamp{100, 1700000000})));
        QCOMPARE(fileStamp(a), fileStamp(b)); // other content, one stamp
        QVERIFY(!fileStamp(env.root() + "/none.mov"));
        QVERIFY(!expectedDurationFromEventDatabase(a)); // in no library
    }

    void aMissingPlaceIsPassedOver()
    {
        TestEnvironment env;
        const QString reference = writePattern(env.root() + "/A/clip.mov", 5000);
        StampedDigestCache digests;
        const ContentProbeResult result = runContentProbe(
            probeOf(reference, {env.root() + "/gone/clip.mov"}, "clip.mov", 5000), CancellationToken::none(), digests);
        QVERIFY(result.verified.isEmpty());
        QVERIFY(result.mismatched.isEmpty());
        QCOMPARE(result.hashedCount, 0);
    }

    // A second run accepts the proven pair from its remembered stamps; a
    // touched file (same size, new second) or a resized one is read again.
    void rememberedStampsSeedTheNextRun_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("seeded");
        QTest::newRow("unchanged") << "" << true;
        QTest::newRow("copy touched") << "touch copy" << false;
        QTest::newRow("reference touched") << "touch reference" << false;
        QTest::newRow("copy resized") << "resize copy" << false;
    }
    void rememberedStampsSeedTheNextRun()
    {
        QFETCH(QString, change);
        QFETCH(bool, seeded);
        LinkStatusRig rig;
        const QString target = writePattern(rig.media() + "/A/clip.mov", 9000);
        const QString copy = writePattern(rig.media() + "/B/clip.mov", 9000);
        const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-3600);
        QVERIFY(touchFile(target, past));
        QVERIFY(touchFile(copy, past));
        rig.model->setLinkStatusEntries({linkEntry("clip.mov", target, {locationOf("Media", copy)}, 9000)});
        QVERIFY(rig.verifyContent());
        QCOMPARE(rig.linkStatus->lastSeededCount(), 0);
        QCOMPARE(rig.linkStatus->lastHashedCount(), 2);
        QVERIFY(rig.linkStatus->isContentVerified(copy));
        QCOMPARE(rig.equivalences.pairCount(), 1);

        if (change == "touch copy")
            QVERIFY(touchFile(copy, past.addSecs(5)));
        else if (change == "touch reference")
            QVERIFY(touchFile(target, past.addSecs(5)));
        else if (change == "resize copy")
            writePattern(copy, 9001);
        rig.digests.clear();
        QVERIFY(rig.verifyContent());
        QCOMPARE(rig.linkStatus->lastSeededCount(), seeded ? 1 : 0);
        QCOMPARE(rig.digests.fingerprintReads(), seeded ? 0 : 2);
        // The resized copy no longer matches its row's size and leaves it.
        QCOMPARE(rig.state().linkStatusEntries[0].allLocations.size(), change == "resize copy" ? 1 : 2);
    }

    // Opening the tabs again reads a file only when its stamp changed.
    void unchangedFilesAreNotReadAgain()
    {
        TestEnvironment env;
        const QString reference = writePattern(env.root() + "/A/clip.mov", 5000);
        const QString a = writePattern(env.root() + "/B/clip.mov", 5000, 1);
        StampedDigestCache digests;
        const ContentVerificationProbe probe = probeOf(reference, {a}, "clip.mov", 5000);
        runContentProbe(probe, CancellationToken::none(), digests);
        QCOMPARE(digests.fingerprintReads(), 2);
        const ContentProbeResult again = runContentProbe(probe, CancellationToken::none(), digests);
        QCOMPARE(digests.fingerprintReads(), 2);
        QCOMPARE(again.mismatched, QStringList{a});
        QVERIFY(touchFile(a, QDateTime::currentDateTimeUtc().addSecs(-100)));
        runContentProbe(probe, CancellationToken::none(), digests);
        QCOMPARE(digests.fingerprintReads(), 3);
    }

    void aMismatchedPlaceLeavesItsRow()
    {
        LinkStatusRig rig;
        const QString target = writePattern(rig.media() + "/A/clip.mov", 9000);
        const QString same = writePattern(rig.media() + "/B/clip.mov", 9000);
        const QString other = writePattern(rig.media() + "/C/clip.mov", 9000, 7);
        LinkStatusEntry row = linkEntry("clip.mov", target, {locationOf("Media", other), locationOf("Media", same)}, 9000);
        row.selectedLocationIndex = 2;
        rig.model->setLinkStatusEntries({row});
        QVERIFY(rig.verifyContent());
        const LinkStatusEntry &after = rig.state().linkStatusEntries[0];
        QCOMPARE(after.allLocations.size(), 2);
        QCOMPARE(after.allLocations[1].absolutePath, same);
        QCOMPARE(after.currentLocationIndex, 0);
        QCOMPARE(after.selectedLocationIndex, 0); // its place is past the end now
        QVERIFY(rig.linkStatus->isContentVerified(same));
        QVERIFY(!rig.linkStatus->isContentVerified(other));
    }

    void anOriginalLosingEveryCopyChoosesNone()
    {
        LinkStatusRig rig;
        const QString original = writePattern(rig.library + "/Media/clip.mov", 9000);
        const QString other = writePattern(rig.media() + "/C/clip.mov", 9000, 3);
        LinkStatusEntry row = originalEntry("clip.mov", original, {locationOf("Media", other)}, 9000);
        row.selectedLocationIndex = 0;
        rig.model->setLinkStatusEntries({row});
        QVERIFY(rig.verifyContent());
        const LinkStatusEntry &after = rig.state().linkStatusEntries[0];
        QVERIFY(after.allLocations.isEmpty());
        QCOMPARE(after.selectedLocationIndex, -1);
        QCOMPARE(after.currentLocationIndex, -1);
    }

    void noProbeStartsNoRunButClearsTheVerifiedSet()
    {
        LinkStatusRig rig;
        rig.model->publish(&AutoRelinkViewState::contentVerifiedPaths, QSet<QString>{"/x"},
                           AutoRelinkField::contentVerifiedPaths);
        rig.model->setLinkStatusEntries({linkEntry("a.mov", rig.media() + "/a.mov")});
        QSignalSpy done(rig.linkStatus.get(), &LinkStatusModel::contentVerificationFinished);
        rig.linkStatus->startContentVerification(rig.model->linkStatusLoadGeneration());
        QVERIFY(rig.state().contentVerifiedPaths.isEmpty());
        QVERIFY(rig.state().cachedMountedVolumeNames.contains("media"));
        QVERIFY(done.isEmpty());
    }

    void aNewerLoadDropsTheRunsResults()
    {
        LinkStatusRig rig;
        const QString target = writePattern(rig.media() + "/A/clip.mov", 9000);
        const QString other = writePattern(rig.media() + "/C/clip.mov", 9000, 7);
        rig.model->setLinkStatusEntries({linkEntry("clip.mov", target, {locationOf("Media", other)}, 9000)});
        QSignalSpy done(rig.linkStatus.get(), &LinkStatusModel::contentVerificationFinished);
        // The run's load is no longer current when it starts: a run may end
        // within its start (a small file read at once), before any newer
        // load could come.
        const qint64 load = rig.model->linkStatusLoadGeneration();
        rig.model->advanceLinkStatusLoadGeneration();
        rig.linkStatus->startContentVerification(load);
        QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 10000); // the run ends, its load no longer current
        QCOMPARE(rig.state().linkStatusEntries[0].allLocations.size(), 2);
        QCOMPARE(rig.equivalences.pairCount(), 0);
    }

    // Probes reading from a throttled storage host run one after the other
    // in one lane; the others keep their own lanes.
    void throttledHostsShareOneLane()
    {
        QList<ContentVerificationProbe> probes{probeOf("/Volumes/NAS/a.mov", {"/Volumes/Media/a.mov"}, "a.mov", 1),
                                    probeOf("/Volumes/Media/b.mov", {"/Volumes/Media/x/b.mov"}, "b.mov", 1),
                                    probeOf("/Volumes/Media/c.mov", {"/Volumes/NAS/c.mov"}, "c.mov", 1),
                                    probeOf("/Volumes/Fast/d.mov", {"/Volumes/Fast/x/d.mov"}, "d.mov", 1),
                                    probeOf("/Volumes/Fast/e.mov", {"/Volumes/Fast/x/e.mov"}, "e.mov", 1)};
        const HostOfPath host = [](const QString &path) -> std::optional<QString> {
            if (path.startsWith("/Volumes/NAS/"))
                return QString("nas.local");
            if (path.startsWith("/Volumes/Fast/"))
                return QString("fast.local");
            return std::nullopt;
        };
        const QList<QList<qsizetype>> lanes =
            contentProbeLanes(probes, host, [](const QString &h) { return h == "nas.local"; });
        QCOMPARE(lanes, (QList<QList<qsizetype>>{{0, 2}, {1}, {3}, {4}}));
        NASHostThroughputRegistry registry;
        QCOMPARE(registry.policy("nas.local"), NASHostThroughputRegistry::Policy::standard);
    }
};

QTEST_GUILESS_MAIN(ContentVerificationTest)
#include "tst_contentverification.moc"
