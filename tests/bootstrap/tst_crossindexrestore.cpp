#include "FakeRestoreServices.h"
#include "bootstrap/FolderStructureSignature.h"
#include "bootstrap/CrossAnalysisIndexRestore.h"
#include "model/LibrarySnapshotID.h"

#include <QtTest>

#include <memory>

using namespace rc;

namespace {

QCoro::Task<> restore(CrossAnalysisIndexRestore *step, std::shared_ptr<RestoreGate> structures,
                      std::shared_ptr<RestoreGate> outcome, std::shared_ptr<bool> done)
{
    co_await step->restoreCrossAnalysisIndex(std::move(structures), std::move(outcome));
    *done = true;
}

std::shared_ptr<RestoreGate> gate(bool ended)
{
    auto gate = std::make_shared<RestoreGate>();
    gate->ended = ended;
    return gate;
}

StoredLibraryData libraryWith(const QString &path, const QString &file)
{
    StoredLibraryData data;
    data.info.url = path;
    FCPMediaFile media;
    media.id = QUuid::createUuid();
    media.url = path + QStringLiteral("/Original Media/") + file;
    media.name = file;
    media.sizeBytes = 1000;
    data.originalFiles = QList<FCPMediaFile>{media};
    return data;
}

struct Fixture {
    test::FakeClock clock;
    test::FakeRestoreServices services{clock};
    CrossAnalysisIndexRestore step{services};

    // By default no structure restore and no outcome of a run to wait for.
    std::shared_ptr<RestoreGate> structures = gate(true);
    std::shared_ptr<RestoreGate> outcome = gate(true);

    bool run()
    {
        auto done = std::make_shared<bool>(false);
        restore(&step, structures, outcome, done);
        return test::runUntil(clock, [&] { return *done; });
    }
};

} // namespace

class TestCrossIndexRestore : public QObject
{
    Q_OBJECT

private slots:
    void theStoredIndexIsAdoptedOnlyForTheSameLibraries_data()
    {
        QTest::addColumn<int>("libraryCount");
        QTest::addColumn<bool>("onDisk");
        QTest::newRow("no libraries, index stored for them") << 0 << true;
        QTest::newRow("no libraries, nothing stored") << 0 << false;
        QTest::newRow("two libraries, index stored for them") << 2 << true;
        QTest::newRow("two libraries, another set was stored") << 2 << false;
    }

    void theStoredIndexIsAdoptedOnlyForTheSameLibraries()
    {
        QFETCH(int, libraryCount);
        QFETCH(bool, onDisk);
        Fixture f;
        for (int i = 0; i < libraryCount; ++i) {
            const QString path = QStringLiteral("/Volumes/Work/Lib %1.fcpbundle").arg(i);
            f.services.libraries.insert(path, libraryWith(path, QStringLiteral("clip%1.mov").arg(i)));
        }
        f.services.indexOnDisk = onDisk;
        f.services.folderPaths = {QStringLiteral("/Volumes/Media/Clips")};
        QVERIFY(f.run());

        const QString expected = LibrarySnapshotID::compute(f.services.libraries).hash;
        QCOMPARE(f.services.indexLoads.size(), 1);
        QCOMPARE(std::get<0>(f.services.indexLoads[0]), expected);
        QCOMPARE(std::get<1>(f.services.indexLoads[0]), QSet<QString>(f.services.libraries.keyBegin(),
                                                                      f.services.libraries.keyEnd()));
        QCOMPARE(f.services.indexBuilds.size(), onDisk ? 0 : 1);
        if (!onDisk)
            QCOMPARE(f.services.indexBuilds[0].keys(), f.services.libraries.keys());

        // The reconciliation gets the same snapshot, the library and folder
        // paths and the folders' signature.
        QCOMPARE(f.services.reconciliations.size(), 1);
        const auto &[libraryPaths, folderPaths, snapshot, signature] = f.services.reconciliations[0];
        QCOMPARE(QSet<QString>(libraryPaths.cbegin(), libraryPaths.cend()),
                 QSet<QString>(f.services.libraries.keyBegin(), f.services.libraries.keyEnd()));
        QCOMPARE(folderPaths, f.services.folderPaths);
        QCOMPARE(snapshot, expected);
        QCOMPARE(signature, folderStructureSignatureOf(folderSignatureEntries(f.services)));
    }

    void onlyASuccessfulReconciliationStartsTheWorkerAndTheHeal_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("database error") << false;
        QTest::newRow("nothing changed") << true;
    }

    void onlyASuccessfulReconciliationStartsTheWorkerAndTheHeal()
    {
        QFETCH(bool, succeeds);
        Fixture f;
        f.services.reconcileSucceeds = succeeds;
        QVERIFY(f.run());
        QVERIFY(test::runUntil(f.clock, [&] { return f.services.ended(QStringLiteral("reconcile")); }));
        test::drainEvents();
        QCOMPARE(f.services.idleWorkerStarts, succeeds ? 1 : 0);
        QCOMPARE(f.services.healReasons, succeeds ? QStringList{"bootstrap"} : QStringList{});
    }

    void theStepDoesNotWaitForTheReconciliation()
    {
        Fixture f;
        f.services.hanging.insert(QStringLiteral("reconcile"));
        QVERIFY(f.run());
        QVERIFY(f.services.started(QStringLiteral("reconcile")));
        QCOMPARE(f.services.idleWorkerStarts, 0);
        f.services.release(QStringLiteral("reconcile"));
        test::drainEvents();
        QCOMPARE(f.services.idleWorkerStarts, 1);
    }

    // The reconciliation of a changed library empties its half (a cascade
    // over every row) and waits for the pages; the signature waits for the
    // structures. Whichever gate ends last lets it go, and only then.
    void theReconciliationWaitsForTheOutcomeAndTheStructures_data()
    {
        QTest::addColumn<bool>("outcomeFirst");
        QTest::newRow("outcome published, then the structures end") << true;
        QTest::newRow("structures end, then the outcome is published") << false;
    }

    void theReconciliationWaitsForTheOutcomeAndTheStructures()
    {
        QFETCH(bool, outcomeFirst);
        Fixture f;
        const QString path = QStringLiteral("/Volumes/Work/Lib.fcpbundle");
        f.services.libraries.insert(path, libraryWith(path, QStringLiteral("clip.mov")));
        f.structures = gate(false);
        f.outcome = gate(false);
        QVERIFY(f.run()); // the step itself waits for neither
        test::drainEvents();
        QVERIFY(!f.services.started(QStringLiteral("reconcile")));

        (outcomeFirst ? f.outcome : f.structures)->end();
        test::drainEvents();
        QVERIFY(!f.services.started(QStringLiteral("reconcile")));
        QCOMPARE(f.services.idleWorkerStarts, 0);

        (outcomeFirst ? f.structures : f.outcome)->end();
        QVERIFY(test::runUntil(f.clock, [&] { return f.services.ended(QStringLiteral("reconcile")); }));
        test::drainEvents();
        QCOMPARE(f.services.reconciliations.size(), 1);
        QCOMPARE(std::get<2>(f.services.reconciliations[0]), LibrarySnapshotID::compute(f.services.libraries).hash);
        QCOMPARE(f.services.idleWorkerStarts, 1);
    }
};

QTEST_GUILESS_MAIN(TestCrossIndexRestore)
#include "tst_crossindexrestore.moc"
