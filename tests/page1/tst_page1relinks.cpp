// Following the manage-media window's relinks and externalized originals
// into the lists, the stored record, the index and the duplicate tracker.
#include "support/LogCapture.h"
#include "Page1PartRigs.h"

#include "core/RunningOperations.h"
#include "fileops/FileOperationJournal.h"
#include "pages/libraries/Page1RecordTexts.h"
#include "pages/libraries/Page1Relinks.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "support/GlobalPoolBlocker.h"
#include "support/StoredLibraryFile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QtTest>

using namespace rc;
using namespace rc::test;

class TestPage1Relinks : public QObject
{
    Q_OBJECT

    // A library folder with real links into the "Media" volume.
    struct Library {
        Page1Rig &rig;
        Page1ShownLibrary &shown;
        QString path = rig.env.root() + QStringLiteral("/A.fcpbundle");
        QString media = path + QStringLiteral("/E.fcpevent/Original Media");

        Library(Page1Rig &r, Page1ShownLibrary &s) : rig(r), shown(s) { QDir().mkpath(media); }

        FCPMediaFile link(const QString &name, const QString &target)
        {
            QFile::link(target, media + u'/' + name);
            FCPMediaFile file = linkTo(name, target, media);
            file.sizeBytes = 10;
            return file;
        }
        FCPMediaFile original(const QString &name)
        {
            TestEnvironment::writeFile(media + u'/' + name, 10);
            FCPMediaFile file = mediaFile(name, MediaKind::video, media);
            file.sizeBytes = 10;
            return file;
        }
        // Stores and shows the record, selected.
        StoredLibraryData show(const QList<FCPMediaFile> &originals, const QList<FCPMediaFile> &links)
        {
            StoredLibraryData record = recordOf(path, originals, links);
            rig.store.saveLibraryData(path, record);
            shown.setSelectedFileURL(path);
            shown.setSelectedLibrary(record.info);
            shown.setLastHandledLibraryPath(path);
            shown.applyOriginalFiles(originals);
            shown.applySymlinkedFiles(links);
            return record;
        }
    };

    static QStringList idsOf(const QList<FCPMediaFile> &files)
    {
        QStringList ids;
        for (const FCPMediaFile &file : files)
            ids.append(file.id.toString());
        return ids;
    }

private slots:
    void theValidCountIgnoresOverlapsAndStaleIds_data()
    {
        QTest::addColumn<int>("broken");
        QTest::addColumn<int>("unmounted");
        QTest::addColumn<bool>("overlap");
        QTest::addColumn<int>("stale");
        QTest::addColumn<qint64>("valid");
        QTest::newRow("nothing broken") << 0 << 0 << false << 0 << qint64(3);
        QTest::newRow("one of each") << 1 << 1 << false << 0 << qint64(1);
        QTest::newRow("overlapping sets") << 2 << 2 << true << 0 << qint64(1);
        QTest::newRow("stale ids only") << 0 << 0 << false << 4 << qint64(3);
        QTest::newRow("all broken and stale") << 3 << 0 << false << 2 << qint64(0);
    }
    void theValidCountIgnoresOverlapsAndStaleIds()
    {
        QFETCH(int, broken);
        QFETCH(int, unmounted);
        QFETCH(bool, overlap);
        QFETCH(int, stale);
        QFETCH(qint64, valid);
        const QList<FCPMediaFile> links{linkTo("a.mov", "/x/a"), linkTo("b.mov", "/x/b"), linkTo("c.mov", "/x/c")};
        QSet<QUuid> brokenIds;
        QSet<QUuid> unmountedIds;
        for (int i = 0; i < broken; ++i)
            brokenIds.insert(links[i].id);
        // Overlapping: the unmounted set starts where the broken one does.
        for (int i = 0; i < unmounted; ++i)
            unmountedIds.insert(links[overlap ? i : links.size() - 1 - i].id);
        for (int i = 0; i < stale; ++i)
            brokenIds.insert(QUuid::createUuid());
        QCOMPARE(countValidLinks(links, brokenIds, unmountedIds), valid);
    }

    void relinkedIdsNotShownTakeTheQuickPath()
    {
        Page1Rig rig;
        Page1RelinkParts parts(rig);
        Library library(rig, parts.shownLibrary);
        const FCPMediaFile shown = library.link("a.mov", rig.media + "/a.mov");
        const StoredLibraryData stored = library.show({}, {shown});
        const QUuid gone = QUuid::createUuid();
        parts.linkMarks.setBrokenSymlinkIds({gone, shown.id});
        parts.linkMarks.setUnmountedVolumeSymlinkIds({gone});
        parts.linkMarks.setUnmountedVolumeNames({{gone, QStringLiteral("Media")}});
        int completions = 0;
        QSignalSpy finished(&parts.relinks, &Page1Relinks::relinkFollowUpFinished);
        parts.relinks.applyRelinkResults({gone}, {}, [&] { ++completions; });
        QVERIFY(reached(finished, 1));
        QCOMPARE(completions, 1);
        QCOMPARE(parts.linkMarks.brokenSymlinkIds(), QSet<QUuid>{shown.id});
        QVERIFY(parts.linkMarks.unmountedVolumeNames().isEmpty());
        QCOMPARE(parts.linkMarks.validSymlinkCount(), std::optional<qint64>(0));
        const StoredLibraryData saved = *rig.store.libraryData(library.path);
        QCOMPARE(saved.storedAt, stored.storedAt);
        QVERIFY(saved.unmountedVolumeSymlinkIds->isEmpty());
        QVERIFY(saved.unmountedVolumeNames->isEmpty());
    }

    void relinkedEntriesAreReplacedInPlace()
    {
        Page1Rig rig;
        Page1RelinkParts parts(rig);
        Library library(rig, parts.shownLibrary);
        const QString oldTarget = rig.media + "/old.mov";
        const QString newTarget = TestEnvironment::writeFile(rig.media + "/new.mov", 10);
        const FCPMediaFile a = library.link("a.mov", TestEnvironment::writeFile(rig.media + "/a.mov", 10));
        FCPMediaFile b = library.link("b.mov", oldTarget);
        const FCPMediaFile c = library.link("c.mov", TestEnvironment::writeFile(rig.media + "/c.mov", 10));
        StoredLibraryData stored = library.show({}, {a, b, c});
        // What the enrichment stored stays.
        stored.enrichmentVersion = 6;
        stored.locationsByFileId = QHash<QString, QList<FileLocation>>{{a.id.toString(), {}}};
        rig.store.saveLibraryData(library.path, stored);
        parts.linkMarks.setBrokenSymlinkIds({b.id});
        // The window relinked b on disk.
        QFile::remove(library.media + "/b.mov");
        QFile::link(newTarget, library.media + "/b.mov");
        int completions = 0;
        QSignalSpy finished(&parts.relinks, &Page1Relinks::relinkFollowUpFinished);
        LogCapture log;
        parts.relinks.applyRelinkResults({b.id}, {{b.id, newTarget}}, [&] { ++completions; });
        QVERIFY(reached(finished, 1));
        // The saved record is followed once: one index update.
        QCOMPARE(log.linesContaining("[CrossAnalysis] 인덱스 갱신").size(), 1);
        QCOMPARE(completions, 1);
        QCOMPARE(idsOf(parts.shownLibrary.symlinkedFiles()), idsOf({a, b, c}));
        QCOMPARE(parts.shownLibrary.symlinkedFiles()[1].symlinkTarget, std::optional<QString>(newTarget));
        QVERIFY(parts.linkMarks.brokenSymlinkIds().isEmpty());
        QCOMPARE(parts.linkMarks.validSymlinkCount(), std::optional<qint64>(3));
        const StoredLibraryData saved = *rig.store.libraryData(library.path);
        QCOMPARE(saved.enrichmentVersion, std::optional<qint64>(6));
        QVERIFY(saved.locationsByFileId);
        QCOMPARE(saved.symbolicLinkFiles->at(1).symlinkTarget, std::optional<QString>(newTarget));
        QVERIFY(rig.crossAnalysis.references(newTarget));
        QCOMPARE(rig.placement.placed.size(), 1);
        QCOMPARE(rig.placement.placed.first(), QStringList{newTarget});
    }

    void aSecondReportCancelsTheFirstAndTheIndexFollowsTheRecord()
    {
        Page1Rig rig;
        Page1RelinkParts parts(rig);
        Library library(rig, parts.shownLibrary);
        const QString first = TestEnvironment::writeFile(rig.media + "/first.mov", 10);
        const QString second = TestEnvironment::writeFile(rig.media + "/second.mov", 10);
        const FCPMediaFile a = library.link("a.mov", rig.media + "/gone.mov");
        library.show({}, {a});
        QStringList completions;
        QSignalSpy finished(&parts.relinks, &Page1Relinks::relinkFollowUpFinished);
        {
            GlobalPoolBlocker blocker;
            QFile::remove(library.media + "/a.mov");
            QFile::link(first, library.media + "/a.mov");
            parts.relinks.applyRelinkResults({a.id}, {{a.id, first}}, [&] { completions.append("first"); });
            parts.relinks.applyRelinkResults({a.id}, {{a.id, second}}, [&] { completions.append("second"); });
            QFile::remove(library.media + "/a.mov");
            QFile::link(second, library.media + "/a.mov");
        }
        QVERIFY(reached(finished, 1));
        drainEvents();
        QCOMPARE(completions, QStringList{"second"});
        const StoredLibraryData saved = *rig.store.libraryData(library.path);
        QCOMPARE(saved.symbolicLinkFiles->first().symlinkTarget, std::optional<QString>(second));
        QVERIFY(rig.crossAnalysis.references(second));
        QVERIFY(!rig.crossAnalysis.references(first));
    }

    void refreshAfterRelinkKeepsWhatTheEnrichmentStored()
    {
        Page1Rig rig;
        Page1RelinkParts parts(rig);
        Library library(rig, parts.shownLibrary);
        const FCPMediaFile a = library.link("a.mov", TestEnvironment::writeFile(rig.media + "/a.mov", 10));
        const FCPMediaFile gone = library.link("gone.mov", rig.media + "/gone.mov");
        StoredLibraryData stored = library.show({}, {a, gone});
        stored.enrichmentVersion = 6;
        stored.fileExistenceMap = QHash<QString, FileExistenceState>{};
        stored.originalFingerprintByFileId = QHash<QString, QString>{{a.id.toString(), QStringLiteral("f")}};
        rig.store.saveLibraryData(library.path, stored);
        QSignalSpy finished(&parts.relinks, &Page1Relinks::relinkFollowUpFinished);
        parts.relinks.refreshAfterRelink();
        QVERIFY(reached(finished, 1));
        QCOMPARE(parts.linkMarks.brokenSymlinkIds(), QSet<QUuid>{gone.id});
        QCOMPARE(parts.linkMarks.validSymlinkCount(), std::optional<qint64>(1));
        const StoredLibraryData saved = *rig.store.libraryData(library.path);
        QCOMPARE(saved.enrichmentVersion, std::optional<qint64>(6));
        QVERIFY(saved.fileExistenceMap);
        QCOMPARE(saved.originalFingerprintByFileId, stored.originalFingerprintByFileId);
        QCOMPARE(saved.validSymlinkCount, std::optional<qint64>(1));
        QVERIFY(rig.crossAnalysis.references(rig.media + "/a.mov"));
    }

    void twoExternalizedOriginalsOneWithoutATarget()
    {
        Page1Rig rig;
        Page1RelinkParts parts(rig);
        Library library(rig, parts.shownLibrary);
        const FCPMediaFile kept = library.original("kept.mov");
        const FCPMediaFile moved = library.original("moved.mov");
        const FCPMediaFile lost = library.original("lost.mov");
        const FCPMediaFile existing = library.link("x.mov", TestEnvironment::writeFile(rig.media + "/x.mov", 10));
        library.show({kept, moved, lost}, {existing});
        // The window moved the file out and left a relative link behind.
        const QString target = TestEnvironment::writeFile(rig.media + "/moved.mov", 10);
        QFile::remove(library.media + "/moved.mov");
        const QString relative = QDir(library.media).relativeFilePath(target);
        QFile::link(relative, library.media + "/moved.mov");
        QFile::remove(library.media + "/lost.mov");
        const FileIdentity movedIdentity{moved.name, moved.sizeBytes};
        rig.duplicates.recordLocation(movedIdentity, *FileLocation::fromURL(moved.url));
        int completions = 0;
        QSignalSpy finished(&parts.relinks, &Page1Relinks::relinkFollowUpFinished);
        LogCapture log;
        parts.relinks.applyExternalizedFiles({{moved.id, relative}}, {moved.id, lost.id}, [&] { ++completions; });
        QVERIFY(reached(finished, 1));
        QCOMPARE(log.linesContaining("[CrossAnalysis] 인덱스 갱신").size(), 1);
        QCOMPARE(completions, 1);
        QCOMPARE(namesOf(parts.shownLibrary.originalFiles()), QStringList{"kept.mov"});
        QCOMPARE(namesOf(parts.shownLibrary.symlinkedFiles()), (QStringList{"x.mov", "moved.mov", "lost.mov"}));
        // Only the one with a target reaches page 3, as an absolute path.
        QCOMPARE(rig.placement.placed.size(), 1);
        QCOMPARE(rig.placement.placed.first(), QStringList{target});
        const QList<FileLocation> places = rig.duplicates.locationsForKey(movedIdentity.name, movedIdentity.sizeBytes);
        QCOMPARE(places.size(), 1);
        QCOMPARE(places.first().absolutePath, target);
        const StoredLibraryData saved = *rig.store.libraryData(library.path);
        QCOMPARE(saved.originalFiles->size(), 1);
        QCOMPARE(saved.symbolicLinkFiles->size(), 3);
        QCOMPARE(saved.validSymlinkCount, parts.linkMarks.validSymlinkCount());
    }
    // The window reports a relinked link and an externalized original of one
    // execute: the relink follow-up must not write back the originals it saw
    // before the original became a link. Over the whole page: its storage
    // updates take the announced record in after their throttle.
    void anExternalizedOriginalLeavesTheOriginalsWhileARelinkFollowsUp()
    {
        Page1Rig rig;
        Page1ViewModel &model = rig.makeModel();
        Library library(rig, model.shownLibrary());
        const FCPMediaFile kept = library.original("kept.mov");
        const FCPMediaFile moved = library.original("moved.mov");
        const QString found = TestEnvironment::writeFile(rig.media + "/found.mov", 10);
        const FCPMediaFile gone = library.link("gone.mov", rig.media + "/gone.mov");
        library.show({kept, moved}, {gone});
        model.linkMarks().setBrokenSymlinkIds({gone.id});
        const QString copy = TestEnvironment::writeFile(rig.media + "/moved.mov", 10);
        QSignalSpy finished(&model.relinks(), &Page1Relinks::relinkFollowUpFinished);
        const int threads = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        {
            // One pool thread, held: the externalize classification runs
            // before the relink's, and the relink's reading of the originals
            // comes before the externalized one leaves them.
            GlobalPoolBlocker blocker;
            QFile::remove(moved.url);
            QFile::link(copy, moved.url);
            QFile::remove(gone.url);
            QFile::link(found, gone.url);
            model.relinks().applyExternalizedFiles({{moved.id, copy}}, {moved.id}, {});
            drainEvents();
            model.relinks().applyRelinkResults({gone.id}, {{gone.id, found}}, {});
        }
        QVERIFY(reached(finished, 2));
        drainEvents();
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        rig.clock.advance(std::chrono::seconds(1)); // the page's storage update throttle
        drainEvents();
        QCOMPARE(namesOf(model.shownLibrary().originalFiles()), QStringList{"kept.mov"});
        QCOMPARE(namesOf(model.shownLibrary().symlinkedFiles()), (QStringList{"gone.mov", "moved.mov"}));
        const StoredLibraryData saved = *rig.store.libraryData(library.path);
        QCOMPARE(namesOf(*saved.originalFiles), QStringList{"kept.mov"});
        QCOMPARE(namesOf(*saved.symbolicLinkFiles), (QStringList{"gone.mov", "moved.mov"}));
        QCOMPARE(saved.validSymlinkCount, std::optional<qint64>(2));
    }

    // A follow-up resolves the links and reads the library's date on pools;
    // the user may show another library meanwhile. The record saved is the
    // followed library's own, never built from the lists of the one shown
    // by then (its files would pass for the followed library's, and the
    // followed library's own for unused), and the shown one's lists and
    // marks are left as they are.
    void aFollowUpKeepsToItsLibraryWhenAnotherIsShownMeanwhile_data()
    {
        QTest::addColumn<QString>("followUp");
        QTest::addColumn<QStringList>("originals");
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<bool>("goneBroken");
        QTest::newRow("relinked links")
            << "relink" << QStringList{"kept.mov", "moved.mov"} << QStringList{"gone.mov"} << false;
        QTest::newRow("the window closed with changes")
            << "refresh" << QStringList{"kept.mov", "moved.mov"} << QStringList{"gone.mov"} << false;
        QTest::newRow("externalized originals")
            << "externalize" << QStringList{"kept.mov"} << QStringList{"gone.mov", "moved.mov"} << true;
    }
    void aFollowUpKeepsToItsLibraryWhenAnotherIsShownMeanwhile()
    {
        QFETCH(QString, followUp);
        QFETCH(QStringList, originals);
        QFETCH(QStringList, links);
        QFETCH(bool, goneBroken);
        Page1Rig rig;
        Page1RelinkParts parts(rig);
        Library library(rig, parts.shownLibrary);
        const FCPMediaFile kept = library.original("kept.mov");
        const FCPMediaFile moved = library.original("moved.mov");
        const QString found = TestEnvironment::writeFile(rig.media + "/found.mov", 10);
        const FCPMediaFile gone = library.link("gone.mov", rig.media + "/gone.mov");
        StoredLibraryData stored = library.show({kept, moved}, {gone});
        parts.linkMarks.setBrokenSymlinkIds({gone.id});
        stored.brokenSymlinkIds = QSet<QString>{page1::uuidText(gone.id)};
        rig.store.saveLibraryData(library.path, stored);
        // "A 2" beside it, with a file of its own and a link of its own.
        Library other(rig, parts.shownLibrary);
        other.path = rig.env.root() + QStringLiteral("/A 2.fcpbundle");
        other.media = other.path + QStringLiteral("/E.fcpevent/Original Media");
        QDir().mkpath(other.media);
        const FCPMediaFile own = other.original("own.mov");
        const FCPMediaFile ownLink = other.link("own link.mov", TestEnvironment::writeFile(rig.media + "/o.mov", 10));
        const QString copy = TestEnvironment::writeFile(rig.media + "/moved.mov", 10);

        QSignalSpy finished(&parts.relinks, &Page1Relinks::relinkFollowUpFinished);
        {
            GlobalPoolBlocker blocker; // the links' resolution waits
            if (followUp == "externalize") {
                QFile::remove(moved.url);
                QFile::link(copy, moved.url);
                parts.relinks.applyExternalizedFiles({{moved.id, copy}}, {moved.id}, {});
                drainEvents();
            } else {
                QFile::remove(gone.url);
                QFile::link(found, gone.url);
                if (followUp == "relink")
                    parts.relinks.applyRelinkResults({gone.id}, {{gone.id, found}}, {});
                else
                    parts.relinks.refreshAfterRelink();
            }
            other.show({own}, {ownLink}); // with its marks, as the page loads them
            parts.linkMarks.setBrokenSymlinkIds({});
            parts.linkMarks.setValidSymlinkCount(1);
        }
        QVERIFY(reached(finished, 1));
        drainEvents();

        QCOMPARE(namesOf(parts.shownLibrary.originalFiles()), QStringList{"own.mov"});
        QCOMPARE(namesOf(parts.shownLibrary.symlinkedFiles()), QStringList{"own link.mov"});
        QVERIFY(parts.linkMarks.brokenSymlinkIds().isEmpty());
        QCOMPARE(parts.linkMarks.validSymlinkCount(), std::optional<qint64>(1));
        const StoredLibraryData saved = *rig.store.libraryData(library.path);
        QCOMPARE(namesOf(*saved.originalFiles), originals);
        QCOMPARE(namesOf(*saved.symbolicLinkFiles), links);
        QCOMPARE(saved.validSymlinkCount, std::optional<qint64>(1));
        QCOMPARE(saved.brokenSymlinkIds,
                 std::optional(goneBroken ? QSet<QString>{page1::uuidText(gone.id)} : QSet<QString>{}));
        const StoredLibraryData beside = *rig.store.libraryData(other.path);
        QCOMPARE(namesOf(*beside.originalFiles), QStringList{"own.mov"});
        QCOMPARE(namesOf(*beside.symbolicLinkFiles), QStringList{"own link.mov"});
    }

    // The externalize's journal goes only once the library's record that
    // names the new link is on the disk; a follow-up that writes no record
    // (the library no longer shown) leaves it to the next start, which reads
    // the library again.
    void anExternalizedOriginalsJournalGoesOnceItsRecordIsOnTheDisk_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("its library shown") << true;
        QTest::newRow("no library shown any more") << false;
    }
    void anExternalizedOriginalsJournalGoesOnceItsRecordIsOnTheDisk()
    {
        QFETCH(bool, shown);
        Page1Rig rig;
        Page1RelinkParts parts(rig);
        Library library(rig, parts.shownLibrary);
        const FCPMediaFile kept = library.original("kept.mov");
        const FCPMediaFile moved = library.original("moved.mov");
        library.show({kept, moved}, {});
        const QString copy = TestEnvironment::writeFile(rig.media + "/moved.mov", 10);
        QFile::remove(moved.url);
        QFile::link(copy, moved.url);
        JournalEntry entry;
        entry.kind = JournalEntry::Kind::externalize;
        entry.source = moved.url;
        entry.destination = copy;
        std::shared_ptr<FileOperationJournal> journal = FileOperationJournal::open("externalize", {entry});
        QVERIFY(journal);
        journal->markDone(0);
        journal->filesEnded();
        if (!shown)
            parts.shownLibrary.setSelectedLibrary(std::nullopt);
        // What the store's file says of the moved original as the journal goes.
        std::optional<QString> linkOnDiskAtClose;
        FileOperationJournal::setStepHookForTesting([&](FileOperationJournal::Step step, qsizetype) {
            if (step != FileOperationJournal::Step::closing)
                return;
            linkOnDiskAtClose = QString();
            if (const auto record = libraryRecordOnDisk(library.path))
                for (const FCPMediaFile &link : record->symbolicLinkFiles.value_or(QList<FCPMediaFile>()))
                    if (link.name == moved.name)
                        linkOnDiskAtClose = link.url;
        });
        const auto unhook = qScopeGuard([] { FileOperationJournal::setStepHookForTesting({}); });
        int completions = 0;
        parts.relinks.applyExternalizedFiles({{moved.id, copy}}, {moved.id}, [&] { ++completions; }, {journal});
        journal.reset();
        QTRY_VERIFY(RunningOperations::shared().isEmpty());
        QTRY_COMPARE(completions, 1);
        const QStringList journals = QDir(FileOperationJournal::folderPath()).entryList({QStringLiteral("*.json")}, QDir::Files);
        if (shown) {
            QCOMPARE(linkOnDiskAtClose, std::optional<QString>(moved.url));
            QCOMPARE(journals, QStringList());
        } else {
            QCOMPARE(linkOnDiskAtClose, std::nullopt);
            QCOMPARE(journals.size(), 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestPage1Relinks)
#include "tst_page1relinks.moc"
