// What the monitored folders and the library store leave unknown before a
// file may be called unused: a folder never listed (or whose listing failed
// with nothing listed before), a library without an analysis; and what
// stays known: a folder out of reach, or one whose listing failed, counts
// by the libraries listed before and their stored records.
#include "MonitoredTesting.h"

#include "core/Localizable.h"
#include "monitored/LibraryUsageGaps.h"

#include <QDir>
#include <QTest>

#include <cerrno>

using namespace rc;
using test::MonitoredRig;

namespace {

QStringList described(const UsageGaps &gaps)
{
    QStringList out;
    for (const UsageGap &gap : gaps)
        out.append(gap.text());
    return out;
}

} // namespace

class TestLibraryUsageGaps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }

    // Movies/ holds "Trip" and "Trip 2" (a neighbour sharing its prefix).
    void whatIsUnknownIsNamed_data()
    {
        QTest::addColumn<bool>("listed");        // the folder was listed once
        QTest::addColumn<bool>("listingFailed"); // its last listing failed
        QTest::addColumn<bool>("offline");       // its drive is away
        QTest::addColumn<QStringList>("records"); // libraries with a stored analysis
        QTest::addColumn<QStringList>("gaps");
        const QStringList both{"Trip", "Trip 2"};
        QTest::newRow("listed, every library analysed") << true << false << false << both << QStringList{};
        QTest::newRow("listed, Trip 2 without an analysis")
            << true << false << false << QStringList{"Trip"} << QStringList{"The library “Trip 2” has not been analysed."};
        QTest::newRow("listed, Trip without an analysis")
            << true << false << false << QStringList{"Trip 2"} << QStringList{"The library “Trip” has not been analysed."};
        QTest::newRow("listing failed, nothing listed before")
            << false << true << false << both
            << QStringList{"The library folder “Movies” could not be read (Permission denied)."};
        QTest::newRow("listing failed, listed before and analysed") << true << true << false << both << QStringList{};
        QTest::newRow("drive away, listed before and analysed") << true << false << true << both << QStringList{};
        QTest::newRow("drive away, never listed")
            << false << false << true << both << QStringList{"The library folder “Movies” could not be read."};
        QTest::newRow("drive away, listed before, Trip 2 without an analysis")
            << true << false << true << QStringList{"Trip"} << QStringList{"The library “Trip 2” has not been analysed."};
    }
    void whatIsUnknownIsNamed()
    {
        QFETCH(bool, listed);
        QFETCH(bool, listingFailed);
        QFETCH(bool, offline);
        QFETCH(QStringList, records);
        QFETCH(QStringList, gaps);
        MonitoredRig rig;
        MonitoredFoldersManager &manager = rig.make();
        const QString path = rig.folder("home/Movies");
        const QUuid id = rig.add(path).id;
        const QStringList libraries{path + "/Trip.fcpbundle", path + "/Trip 2.fcpbundle"};
        if (listed)
            manager.setLibraries(id, libraries);
        if (listingFailed)
            manager.setListingFailed(id, platform::fileOperationError(EACCES, path));
        for (const QString &name : records)
            rig.store.saveLibraryData(path + u'/' + name + ".fcpbundle",
                                      test::libraryRecord(path + u'/' + name + ".fcpbundle"));
        if (offline) {
            QVERIFY(QDir(path).removeRecursively());
            QCoro::waitFor(manager.refreshAccessibility(false));
            QVERIFY(manager.folders().first().isOffline);
            QCoro::waitFor(manager.scanLibraries(id, true));
        }
        QCOMPARE(described(libraryUsageGaps(manager, rig.store)), gaps);
    }

    // A folder being listed for the first time is "being read", not "could
    // not be read"; once the listing ends the gap is what the listing found.
    void aFirstListingUnderWayIsNamedAsSuch_data()
    {
        QTest::addColumn<bool>("failedBefore"); // a listing failed before this one
        QTest::addColumn<bool>("fails");        // this listing fails
        QTest::addColumn<QStringList>("during");
        QTest::addColumn<QStringList>("after");
        const QString failed = QStringLiteral("The library folder “Movies” could not be read (Permission denied).");
        QTest::newRow("first listing, it finds Trip")
            << false << false << QStringList{"The library folder “Movies” is still being read."}
            << QStringList{"The library “Trip” has not been analysed."};
        QTest::newRow("first listing, it fails")
            << false << true << QStringList{"The library folder “Movies” is still being read."} << QStringList{failed};
        QTest::newRow("again after a failure: the failure stands until it ends")
            << true << false << QStringList{failed} << QStringList{"The library “Trip” has not been analysed."};
    }
    void aFirstListingUnderWayIsNamedAsSuch()
    {
        QFETCH(bool, failedBefore);
        QFETCH(bool, fails);
        QFETCH(QStringList, during);
        QFETCH(QStringList, after);
        MonitoredRig rig;
        auto stuck = std::make_shared<test::StuckCheck>();
        const QString path = rig.folder("home/Movies");
        rig.checks.discoverLibraries = [stuck, fails, path](const QString &) {
            stuck->passOrWait();
            if (fails)
                return FCPLibraryDiscoveryService::LibraryListing(
                    std::unexpected(platform::fileOperationError(EACCES, path)));
            return FCPLibraryDiscoveryService::LibraryListing(QStringList{path + "/Trip.fcpbundle"});
        };
        MonitoredFoldersManager &manager = rig.make();
        const QUuid id = rig.add(path).id;
        if (failedBefore)
            manager.setListingFailed(id, platform::fileOperationError(EACCES, path));
        stuck->hold();
        QCoro::Task<> scanning = manager.scanLibraries(id, true);
        QVERIFY(stuck->waitUntilEntered());
        QVERIFY(manager.isScanningLibraries(id));
        QCOMPARE(described(libraryUsageGaps(manager, rig.store)), during);
        stuck->release();
        QCoro::waitFor(std::move(scanning));
        QCOMPARE(described(libraryUsageGaps(manager, rig.store)), after);
    }
};

QTEST_GUILESS_MAIN(TestLibraryUsageGaps)
#include "tst_libraryusagegaps.moc"
