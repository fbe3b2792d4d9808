// The two stages of a library's analysis on real bundles: the first stage
// (fresh record, full analysis with links and missing references) and the
// drain of deferred enrichments with its duplicate registration and prune.
#include "Page1Testing.h"

#include "pages/libraries/Page1Enrichment.h"
#include "support/BundleBuilder.h"
#include "support/EventDatabaseBuilder.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace rc;
using namespace rc::test;
using namespace std::chrono_literals;

namespace {

const QDateTime kBundleDate(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

bool setModified(const QString &path, const QDateTime &date)
{
    const timespec times[2] = {{date.toSecsSinceEpoch(), 0}, {date.toSecsSinceEpoch(), 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

bool writeFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    return file.write(QByteArray(size, 'm')) == size;
}

} // namespace

class Page1FirstStageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<Page1Rig> m_rig;
    QString m_bundle;
    QString m_target;

    Page1ViewModel &model() { return *m_rig->model; }
    Page1LibraryAnalysis &analysis() { return m_rig->analysis; }

    std::optional<LibraryAnalysisOutcome> analyse(bool forceFull, QList<double> *progress = nullptr)
    {
        std::function<void(double)> report = [progress](double fraction) {
            if (progress)
                progress->append(fraction);
        };
        return await(analysis().analyzeAndEnrichLibrary(m_bundle, forceFull, report, CancellationToken()));
    }

private slots:
    void init()
    {
        m_rig = std::make_unique<Page1Rig>();
        m_rig->makeAnalysingModel();
        // A library with one original and one link into the "Media" volume.
        m_target = m_rig->media + "/Clips/l.mov";
        QVERIFY(writeFile(m_target, 2000));
        BundleBuilder builder(m_rig->env.root() + "/Libs", "L.fcpbundle");
        builder.event("E").original("E", "a.mov", 1000).originalLink("E", "l.mov", m_target);
        QVERIFY2(builder.ok(), qPrintable(builder.error()));
        m_bundle = builder.path();
        QVERIFY(setModified(m_bundle, kBundleDate));
    }
    void cleanup() { m_rig.reset(); }

    // ---- the first stage ------------------------------------------------------------------

    void aStoredRecordIsFreshWithinAMinuteOfTheBundle_data()
    {
        QTest::addColumn<int>("offsetSeconds");
        QTest::addColumn<bool>("fresh");
        QTest::newRow("59 s later") << 59 << true;
        QTest::newRow("59 s earlier") << -59 << true;
        QTest::newRow("60 s later") << 60 << false;
        QTest::newRow("60 s earlier") << -60 << false;
    }
    void aStoredRecordIsFreshWithinAMinuteOfTheBundle()
    {
        QFETCH(int, offsetSeconds);
        QFETCH(bool, fresh);
        // An older version still counts: the fresh path reads no version.
        StoredLibraryData stored = recordOf(m_bundle, {mediaFile("stored.mov")}, {}, 7);
        stored.libraryModificationDate = kBundleDate.addSecs(offsetSeconds);
        m_rig->store.saveLibraryData(m_bundle, stored);
        QList<double> progress;
        const std::optional<LibraryAnalysisOutcome> outcome = analyse(false, &progress);
        QVERIFY(outcome);
        if (fresh) {
            QCOMPARE(outcome->record.storedAt, stored.storedAt);
            QCOMPARE(namesOf(outcome->result.originalFiles), QStringList{"stored.mov"});
            QVERIFY(outcome->result.symbolicLinkFiles.isEmpty());
            QCOMPARE(progress, QList<double>{1.0});
            QVERIFY(model().enrichment().pendingEnrichments.isEmpty());
        } else {
            QCOMPARE(namesOf(outcome->result.originalFiles), QStringList{"a.mov"});
            QCOMPARE(progress, (QList<double>{0.35, 0.75, 0.9, 0.97}));
            QCOMPARE(model().enrichment().pendingEnrichments.size(), 1);
        }
        QVERIFY(m_rig->crossAnalysis.indexedLibraryPaths().contains(m_bundle));
    }

    void aFullAnalysisIsForcedOverAFreshRecord()
    {
        StoredLibraryData stored = recordOf(m_bundle, {mediaFile("stored.mov")}, {});
        stored.libraryModificationDate = kBundleDate;
        m_rig->store.saveLibraryData(m_bundle, stored);
        QSignalSpy announced(&m_rig->bus, &LibraryEventBus::storageUpdated);
        const std::optional<LibraryAnalysisOutcome> outcome = analyse(true);
        QVERIFY(outcome);
        QCOMPARE(model().enrichment().pendingEnrichments.size(), 1);
        const StoredLibraryData saved = *m_rig->store.libraryData(m_bundle);
        QCOMPARE(saved.version, 9);
        QCOMPARE(saved.enrichmentVersion, 1);
        QCOMPARE(saved.libraryModificationDate, kBundleDate);
        QVERIFY(!saved.locationsByFileId);
        QCOMPARE(saved.validSymlinkCount, 1);
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first().first().value<StorageUpdateEvent>().source, StorageUpdateSource::page1Auto);
        QCOMPARE(outcome->result.symbolicLinkFiles.first().sizeBytes, 2000);
        QCOMPARE(linkTargetPaths(outcome->result.symbolicLinkFiles), QSet<QString>{m_target});
    }

    // The event database expects a clip that is not in Original Media: it
    // joins the links, resolved a second time, as broken.
    void missingReferencesAreResolvedAndCounted()
    {
        QVERIFY(EventDatabaseBuilder()
                    .add(EventMediaRep::clip("a.mov", 1000))
                    .add(EventMediaRep::clip("gone.mov", 500))
                    .writeInto(m_bundle + "/E"));
        QVERIFY(setModified(m_bundle, kBundleDate));
        const std::optional<LibraryAnalysisOutcome> outcome = analyse(false);
        QVERIFY(outcome);
        QCOMPARE(namesOf(outcome->result.symbolicLinkFiles), (QStringList{"gone.mov", "l.mov"}));
        const StoredLibraryData &record = outcome->record;
        QCOMPARE(record.validSymlinkCount, 1);
        QCOMPARE(record.brokenSymlinkIds->size(), 1);
        QCOMPARE(outcome->result.validSymlinkCount, 1);
    }

    void theSecondResolutionWinsAndTheCountsAdd()
    {
        const QUuid shared = QUuid::createUuid();
        const QUuid own = QUuid::createUuid();
        LinkResolutionResult links;
        links.stateById = {{shared, LinkResolutionState::healthy}, {own, LinkResolutionState::healthy}};
        links.validCount = 2;
        LinkResolutionResult missing;
        missing.stateById = {{shared, LinkResolutionState::missing}};
        missing.unmountedVolumeNames = {{shared, "Gone"}};
        missing.validCount = 0;
        const LinkResolutionResult merged = Page1LibraryAnalysis::mergedResolution(links, missing);
        QCOMPARE(merged.stateById.value(shared), LinkResolutionState::missing);
        QCOMPARE(merged.stateById.value(own), LinkResolutionState::healthy);
        QCOMPARE(merged.unmountedVolumeNames.value(shared), QStringLiteral("Gone"));
        QCOMPARE(merged.validCount, 2);
    }

    void aBundleThatCannotBeAnalysedYieldsNothing()
    {
        const QString notABundle = m_rig->env.root() + "/Libs/Plain";
        QDir().mkpath(notABundle);
        const std::optional<LibraryAnalysisOutcome> outcome =
            await(analysis().analyzeAndEnrichLibrary(notABundle, true, {}, CancellationToken()));
        QVERIFY(!outcome);
        QVERIFY(!m_rig->store.libraryData(notABundle));
        QVERIFY(model().enrichment().pendingEnrichments.isEmpty());
    }

    void aCancelledAnalysisSavesNothing()
    {
        CancellationToken cancelled;
        cancelled.cancel();
        const std::optional<LibraryAnalysisOutcome> outcome =
            await(analysis().analyzeAndEnrichLibrary(m_bundle, true, {}, cancelled));
        QVERIFY(!outcome);
        QVERIFY(!m_rig->store.libraryData(m_bundle));
        QVERIFY(model().enrichment().pendingEnrichments.isEmpty());
    }

    void linkTargetsAreReadAgainstTheirLinksFolder_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("absolute") << "/Volumes/Media/a.mov" << QStringList{"/Volumes/Media/a.mov"};
        QTest::newRow("relative") << "../../Clips/a.mov" << QStringList{"/L.fcpbundle/Clips/a.mov"};
        QTest::newRow("none") << QString() << QStringList{};
    }
    void linkTargetsAreReadAgainstTheirLinksFolder()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, expected);
        FCPMediaFile link = linkTo("a.mov", target);
        if (target.isEmpty())
            link.symlinkTarget.reset();
        const QSet<QString> targets = linkTargetPaths({link});
        QCOMPARE(QStringList(targets.cbegin(), targets.cend()), expected);
    }

    // ---- the drain ------------------------------------------------------------------------

    // The second drain returns at once; what was queued during the first
    // one's pass is applied in a second pass of the first.
    void aSecondDrainIsAbsorbedByTheRunningOne()
    {
        QVERIFY(analyse(true));
        QCOMPARE(model().enrichment().pendingEnrichments.size(), 1);
        const DeferredEnrichment again = model().enrichment().pendingEnrichments.first();
        // The first pass waits for its candidates' locations on the pool.
        QCoro::Task<> first = model().enrichment().drainPendingEnrichments();
        QVERIFY(model().enrichment().isDrainingEnrichments);
        QVERIFY(model().enrichment().pendingEnrichments.isEmpty());
        model().enrichment().pendingEnrichments.append(again); // queued while the first pass runs
        await(model().enrichment().drainPendingEnrichments()); // returns at once
        QCOMPARE(model().enrichment().pendingEnrichments.size(), 1);
        await(std::move(first));
        QVERIFY(!model().enrichment().isDrainingEnrichments);
        QVERIFY(model().enrichment().pendingEnrichments.isEmpty());
        QCOMPARE(m_rig->store.libraryData(m_bundle)->enrichmentVersion, Page1Enrichment::kEnrichmentVersion);
        QCOMPARE(m_rig->duplicates.locationsForKey("l.mov", 2000).size(), 1);
    }

    void anEmptyQueueDrainsNothing()
    {
        await(model().enrichment().drainPendingEnrichments());
        QVERIFY(!model().enrichment().isDrainingEnrichments);
        QVERIFY(!m_rig->duplicates.hasPendingSave());
    }

    // The prune looks at mounted volumes only: a location on an unmounted
    // volume stays, a missing one on a mounted volume goes in the same pass.
    void thePassPrunesMissingLocationsOnMountedVolumesOnly()
    {
        const FileIdentity identity{"l.mov", 2000};
        const QString unmounted = m_rig->env.volumesFolder() + "/Gone/Clips/l.mov";
        const QString deleted = m_rig->media + "/Old/l.mov";
        const QDateTime seen = m_rig->clock.now();
        m_rig->duplicates.recordLocation(identity, FileLocation{"Gone", "Gone", unmounted, true, seen, std::nullopt});
        m_rig->duplicates.recordLocation(identity, FileLocation{"Media", "Media", deleted, true, seen, std::nullopt});
        QVERIFY(analyse(true));
        await(model().enrichment().drainPendingEnrichments());
        QStringList paths;
        for (const FileLocation &location : m_rig->duplicates.locationsForKey("l.mov", 2000))
            paths.append(location.absolutePath);
        paths.sort();
        QCOMPARE(paths, (QStringList{unmounted, m_target}));
    }

    void linkedMediaFoldersAreRefreshedOncePerPass()
    {
        MediaFolder folder;
        folder.id = QUuid::createUuid();
        folder.resolvedURL = m_rig->media + "/Clips";
        folder.isAccessible = true;
        MediaFolder sibling = folder; // "Clips 2" shares the prefix only
        sibling.id = QUuid::createUuid();
        sibling.resolvedURL = m_rig->media + "/Clips 2";
        m_rig->mediaFolders = {folder, sibling};
        QVERIFY(analyse(true));
        QVERIFY(analyse(true));
        await(model().enrichment().drainPendingEnrichments());
        QCOMPARE(m_rig->refreshedMediaFolders, QList<QUuid>{folder.id});
    }
};

QTEST_GUILESS_MAIN(Page1FirstStageTest)
#include "tst_page1firststage.moc"
