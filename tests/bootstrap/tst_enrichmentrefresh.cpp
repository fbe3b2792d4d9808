#include "FakeRestoreServices.h"
#include "bootstrap/LibraryEnrichmentRefresh.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

using namespace rc;

namespace {

FCPMediaFile mediaFile(const QString &path, qint64 size)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = path;
    file.name = QFileInfo(path).fileName();
    file.sizeBytes = size;
    file.size = QStringLiteral("%1 bytes").arg(size);
    return file;
}

QStringList names(const std::optional<QList<FCPMediaFile>> &files)
{
    QStringList out;
    for (const FCPMediaFile &file : files.value_or(QList<FCPMediaFile>{}))
        out.append(file.name);
    return out;
}

QCoro::Task<> refresh(StartupRestoreServices *services, std::shared_ptr<bool> done)
{
    co_await refreshLibraryEnrichment(*services);
    *done = true;
}

// One library bundle on disk: "clip.mov" has become a link to a copy
// outside, "keep.mov" is still a real file; the stored record lists both as
// originals.
struct Fixture {
    test::TestEnvironment environment;
    test::FakeClock clock;
    test::FakeRestoreServices services{clock};
    QString library;

    StoredLibraryData record(std::optional<qint64> enrichmentVersion, bool withLink = true)
    {
        StoredLibraryData data;
        data.version = 8;
        data.info.url = library;
        data.info.name = QStringLiteral("Lib");
        data.enrichmentVersion = enrichmentVersion;
        QList<FCPMediaFile> originals{mediaFile(library + QStringLiteral("/Original Media/keep.mov"), 100)};
        if (withLink)
            originals.append(mediaFile(library + QStringLiteral("/Original Media/clip.mov"), 100));
        data.originalFiles = originals;
        data.symbolicLinkFiles = QList<FCPMediaFile>{};
        return data;
    }

    Fixture()
    {
        library = environment.root() + QStringLiteral("/Lib.fcpbundle");
        QDir().mkpath(library + QStringLiteral("/Original Media"));
        test::TestEnvironment::writeFile(library + QStringLiteral("/Original Media/keep.mov"), 100);
        const QString copy = test::TestEnvironment::writeFile(environment.root() + QStringLiteral("/Media/clip.mov"), 100);
        QFile::link(copy, library + QStringLiteral("/Original Media/clip.mov"));
    }

    bool run()
    {
        auto done = std::make_shared<bool>(false);
        refresh(&services, done);
        return test::runUntil(clock, [&] { return *done; });
    }
};

} // namespace

class TestEnrichmentRefresh : public QObject
{
    Q_OBJECT

private slots:
    void onlyOutdatedRecordsAreExamined_data()
    {
        QTest::addColumn<std::optional<qint64>>("enrichmentVersion");
        QTest::addColumn<bool>("examined");
        QTest::newRow("no generation") << std::optional<qint64>() << true;
        QTest::newRow("generation 5") << std::optional<qint64>(5) << true;
        QTest::newRow("generation 6") << std::optional<qint64>(6) << false;
        QTest::newRow("generation 7") << std::optional<qint64>(7) << false;
    }

    void onlyOutdatedRecordsAreExamined()
    {
        QFETCH(std::optional<qint64>, enrichmentVersion);
        QFETCH(bool, examined);
        Fixture f;
        f.services.libraries.insert(f.library, f.record(enrichmentVersion));
        QVERIFY(f.run());
        QCOMPARE(f.services.examined.size(), examined ? 1 : 0);
        QCOMPARE(f.services.saved.size(), examined ? 1 : 0);
        QCOMPARE(f.services.removedIdentities.size(), examined ? 1 : 0);
    }

    void anOriginalThatBecameALinkMovesAndItsIdentityIsForgotten()
    {
        Fixture f;
        f.services.libraries.insert(f.library, f.record(5));
        QVERIFY(f.run());
        QCOMPARE(f.services.saved.size(), 1);
        const StoredLibraryData &saved = f.services.saved.constFirst().second;
        QCOMPARE(names(saved.originalFiles), QStringList{"keep.mov"});
        QCOMPARE(names(saved.symbolicLinkFiles), QStringList{"clip.mov"});
        QVERIFY(saved.symbolicLinkFiles->constFirst().isSymlink);
        QCOMPARE(saved.version, qint64(9));
        QCOMPARE(saved.enrichmentVersion, std::optional<qint64>(6));
        QCOMPARE(f.services.removedIdentities,
                 (QList<QList<FileIdentity>>{{FileIdentity{QStringLiteral("clip.mov"), 100}}}));
    }

    void aRecordWithNothingMovedIsStillStamped()
    {
        Fixture f;
        f.services.libraries.insert(f.library, f.record(std::nullopt, false));
        QVERIFY(f.run());
        QVERIFY(f.services.removedIdentities.isEmpty());
        QCOMPARE(f.services.saved.size(), 1);
        QCOMPARE(f.services.saved.constFirst().second.enrichmentVersion, std::optional<qint64>(6));
        QCOMPARE(names(f.services.saved.constFirst().second.originalFiles), QStringList{"keep.mov"});
    }

    void anUnreachableLibraryIsLeftForTheNextStart()
    {
        Fixture f;
        const QString away = QStringLiteral("/Volumes/Away/Other.fcpbundle");
        StoredLibraryData other = f.record(5);
        other.info.url = away;
        f.services.libraries.insert(away, other);
        f.services.libraries.insert(f.library, f.record(5));
        f.services.unreachable.insert(away);
        QVERIFY(f.run());
        QCOMPARE(f.services.examined, QStringList{f.library});
        QCOMPARE(f.services.saved.size(), 1);
        QCOMPARE(f.services.saved.constFirst().first, f.library);
        QCOMPARE(f.services.libraries.value(away).enrichmentVersion, std::optional<qint64>(5));
    }

    void theSaveMergesIntoTheRecordAsItIsThen_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("record changed") << "changed";
        QTest::newRow("record removed") << "removed";
        QTest::newRow("record re-analysed") << "reanalysed";
    }

    void theSaveMergesIntoTheRecordAsItIsThen()
    {
        QFETCH(QString, meanwhile);
        Fixture f;
        f.services.libraries.insert(f.library, f.record(5));
        // The refresh waits at the identity removal, after its examination
        // and before its save: another part of the system changes the record.
        f.services.hanging.insert(QStringLiteral("removeIdentities"));
        auto done = std::make_shared<bool>(false);
        refresh(&f.services, done);
        QVERIFY(test::runUntil(f.clock, [&] { return f.services.started(QStringLiteral("removeIdentities")); }));

        if (meanwhile == QLatin1String("changed")) {
            StoredLibraryData changed = f.services.libraries.value(f.library);
            changed.info.name = QStringLiteral("Lib renamed");
            changed.originalFiles->append(mediaFile(f.library + QStringLiteral("/Original Media/new.mov"), 10));
            changed.locationsByFileId = QHash<QString, QList<FileLocation>>{{QStringLiteral("X"), {}}};
            f.services.libraries.insert(f.library, changed);
        } else if (meanwhile == QLatin1String("removed")) {
            f.services.libraries.remove(f.library);
        } else {
            StoredLibraryData fresh = f.record(6);
            fresh.info.name = QStringLiteral("fresh analysis");
            f.services.libraries.insert(f.library, fresh);
        }
        f.services.release(QStringLiteral("removeIdentities"));
        QVERIFY(test::runUntil(f.clock, [&] { return *done; }));

        if (meanwhile == QLatin1String("removed")) {
            QVERIFY(f.services.saved.isEmpty()); // a removed library does not come back
            QVERIFY(!f.services.libraries.contains(f.library));
        } else if (meanwhile == QLatin1String("reanalysed")) {
            QVERIFY(f.services.saved.isEmpty());
            QCOMPARE(f.services.libraries.value(f.library).info.name, QStringLiteral("fresh analysis"));
        } else {
            QCOMPARE(f.services.saved.size(), 1);
            const StoredLibraryData &saved = f.services.saved.constFirst().second;
            QCOMPARE(saved.info.name, QStringLiteral("Lib renamed"));
            QVERIFY(saved.locationsByFileId);
            QCOMPARE(names(saved.originalFiles), (QStringList{"keep.mov", "new.mov"}));
            QCOMPARE(names(saved.symbolicLinkFiles), QStringList{"clip.mov"});
            QCOMPARE(saved.enrichmentVersion, std::optional<qint64>(6));
        }
    }
};

QTEST_GUILESS_MAIN(TestEnrichmentRefresh)
#include "tst_enrichmentrefresh.moc"
