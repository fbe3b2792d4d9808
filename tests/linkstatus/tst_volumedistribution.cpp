#include "LinkStatusTesting.h"

#include "linkstatus/VolumeDistribution.h"

#include <QTest>

using namespace rc;
using namespace rc::test;

namespace {

// "label:current>projected(-leaving+arriving)" per item, with "*" for a
// projection target; the library item's label is "lib", the unknown's "?".
QString described(const QList<VolumeDistributionItem> &items)
{
    QStringList parts;
    for (const VolumeDistributionItem &item : items) {
        const QString label = item.kind == VolumeDistributionItem::Kind::libraryInternal ? QString("lib")
                              : item.kind == VolumeDistributionItem::Kind::unknown        ? QString("?")
                                                                                          : item.label;
        parts.append(QString("%1:%2>%3(-%4+%5)%6")
                         .arg(label)
                         .arg(item.currentCount)
                         .arg(item.projectedCount)
                         .arg(item.leavingCount)
                         .arg(item.arrivingCount)
                         .arg(item.isProjectionTarget ? "*" : ""));
    }
    return parts.join(' ');
}

} // namespace

class VolumeDistributionTest : public QObject
{
    Q_OBJECT

private:
    // One library: a link on A with a copy on B chosen, a link on A staying,
    // a link without a volume whose chosen copy is on B, an original with a
    // copy on C chosen, an original with no copy, and a link the search hides.
    static void fill(LinkStatusRig &rig)
    {
        const QString a = "/Volumes/A/", b = "/Volumes/B/", c = "/Volumes/C/";
        LinkStatusEntry moving = linkEntry("m.mov", a + "m.mov", {locationOf("B", b + "m.mov")});
        moving.selectedLocationIndex = 1;
        LinkStatusEntry staying = linkEntry("s.mov", a + "s.mov", {locationOf("B", b + "s.mov")});
        LinkStatusEntry unknown = linkEntry("u.mov", a + "u.mov", {locationOf("B", b + "u.mov")});
        unknown.currentVolumeName.clear();
        unknown.selectedLocationIndex = 1;
        LinkStatusEntry original = originalEntry("o.mov", "/lib/o.mov", {locationOf("C", c + "o.mov")});
        original.selectedLocationIndex = 0;
        const LinkStatusEntry lonely = originalEntry("l.mov", "/lib/l.mov");
        LinkStatusEntry hidden = linkEntry("zz-hidden.mov", "/Volumes/H/h.mov");
        hidden.currentVolumeName = "H";
        rig.model->setLinkStatusEntries({moving, staying, unknown, original, lonely, hidden});
    }

private slots:
    void perMode_data()
    {
        QTest::addColumn<RelinkMode>("mode");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("items");
        QTest::addColumn<qint64>("denominator");
        QTest::newRow("link status") << RelinkMode::linkStatus << ""
                                     << "lib:2>2(-0+0) A:2>2(-0+0) H:1>1(-0+0) ?:1>1(-0+0)" << qint64(0);
        QTest::newRow("media change") << RelinkMode::mediaChange << ""
                                      << "lib:2>2(-0+0) A:2>1(-1+0)* B:0>2(-0+2)* H:1>1(-0+0) ?:1>0(-1+0)"
                                      << qint64(3);
        QTest::newRow("media change, searched") << RelinkMode::mediaChange << "m.mov"
                                                << "lib:0>0(-0+0) A:1>0(-1+0)* B:0>1(-0+1)* H:0>0(-0+0)"
                                                << qint64(1);
        QTest::newRow("externalize") << RelinkMode::externalize << ""
                                     << "lib:2>1(-1+0) C:0>1(-0+1)*" << qint64(2);
    }
    void perMode()
    {
        QFETCH(RelinkMode, mode);
        QFETCH(QString, search);
        QFETCH(QString, items);
        QFETCH(qint64, denominator);
        LinkStatusRig rig;
        rig.model->currentLibraryPath = "/x/My Film.FCPBundle";
        fill(rig);
        rig.model->setRelinkMode(mode);
        rig.model->setSearchText(search);
        const AutoRelinkViewState &state = rig.state();
        QCOMPARE(described(state.cachedAllFilesDistribution), items);
        QCOMPARE(state.cachedAllFilesDistribution[0].label, QString("My Film"));
        QCOMPARE(qint64(state.cachedDistributionDenom), denominator);
    }

    void fixBrokenRowsCountWhereTheyAreAndGo()
    {
        LinkStatusRig rig;
        const QString volumes = rig.relink.env.volumesFolder();
        const auto candidate = [&](const QString &volume) {
            AlternativeCandidate c;
            c.id = QUuid::createUuid();
            c.path = volumes + "/" + volume + "/x.mov";
            c.volumeName = volume;
            return c;
        };
        const auto row = [&](const QString &from, RelinkEntryStatus::Kind status, std::optional<int> chosen) {
            RelinkEntry r;
            r.id = QUuid::createUuid();
            r.brokenFile.name = "x.mov";
            r.brokenTargetPath = volumes + "/" + from + "/x.mov";
            r.alternatives = {candidate("T")};
            r.selectedAlternativeIndex = chosen;
            r.status = RelinkEntryStatus::of(status);
            return r;
        };
        rig.model->setRelinkMode(RelinkMode::fixBroken);
        rig.model->setEntriesForTesting({row("A", RelinkEntryStatus::Kind::ready, 0),
                                         row("A", RelinkEntryStatus::Kind::completed, 0),
                                         row("A", RelinkEntryStatus::Kind::ready, std::nullopt),
                                         row("T", RelinkEntryStatus::Kind::ready, 0)},
                                        {});
        rig.model->refreshAllFilesDistribution();
        QCOMPARE(described(rig.state().cachedAllFilesDistribution), QString("A:2>1(-1+0) T:1>3(-1+3)*"));
        QCOMPARE(rig.state().cachedDistributionDenom, 5); // T: 1 here + 4 rows that can go there
    }

    // A broken link written relatively (library and media moved together)
    // counts on the drive it points into from its own folder, never on the
    // start-up disk; one beside it stays on its drive too.
    void aRelativeBrokenLinkCountsOnTheDriveItPointsInto()
    {
        LinkStatusRig rig;
        const QString volumes = rig.relink.env.volumesFolder();
        const auto row = [&](const QString &target) {
            RelinkEntry r;
            r.id = QUuid::createUuid();
            r.brokenFile.name = "x.mov";
            r.brokenFile.isSymlink = true;
            r.brokenFile.url = volumes + "/Media1/Libraries/G.fcpbundle/Event/Original Media/x.mov";
            r.brokenFile.symlinkTarget = target;
            r.brokenTargetPath = target;
            r.status = RelinkEntryStatus::of(RelinkEntryStatus::Kind::noMatch);
            return r;
        };
        rig.model->setRelinkMode(RelinkMode::fixBroken);
        rig.model->setEntriesForTesting({row("../../../../Footage/Event 2/x.mov"), row("../../../../../Media1 2/x.mov"),
                                         row(volumes + "/Media1/Footage/x.mov")},
                                        {});
        rig.model->refreshAllFilesDistribution();
        QCOMPARE(described(rig.state().cachedAllFilesDistribution), QString("Media1:2>2(-0+0) Media1 2:1>1(-0+0)"));
    }

    void emptyTabs()
    {
        LinkStatusRig rig;
        rig.model->setRelinkMode(RelinkMode::fixBroken);
        QVERIFY(rig.state().cachedAllFilesDistribution.isEmpty());
        QCOMPARE(rig.state().cachedDistributionDenom, 1);
        rig.model->setRelinkMode(RelinkMode::linkStatus);
        QCOMPARE(described(rig.state().cachedAllFilesDistribution), QString("lib:0>0(-0+0)"));
    }

    void namesDifferingInCaseAreTwoVolumes()
    {
        LinkStatusRig rig;
        LinkStatusEntry upper = linkEntry("a.mov", "/Volumes/Media/a.mov");
        LinkStatusEntry lower = linkEntry("b.mov", "/Volumes/media/b.mov");
        rig.model->setLinkStatusEntries({lower, upper});
        rig.model->setRelinkMode(RelinkMode::linkStatus);
        QCOMPARE(described(rig.state().cachedAllFilesDistribution), QString("lib:0>0(-0+0) Media:1>1(-0+0) media:1>1(-0+0)"));
    }
};

QTEST_GUILESS_MAIN(VolumeDistributionTest)
#include "tst_volumedistribution.moc"
