// What the window's model adds for it: copies proven different are marked
// and never chosen, and an original of unknown locality asks the network
// policy.

#include "../linkstatus/LinkStatusTesting.h"

#include "linkstatus/LinkStatusPaths.h"
#include "linkstatus/TargetVolumeSelection.h"

#include <QTest>

using namespace rc;
using namespace rc::test;

namespace {

QString differing(const AutoRelinkViewState &state, const QString &path)
{
    return state.contentDifferingPaths.contains(normalizedLocationPath(path)) ? QStringLiteral("differs")
                                                                             : QStringLiteral("-");
}

} // namespace

class TestModelMends : public QObject
{
    Q_OBJECT

private slots:
    void verificationPublishesTheDifferingCopies()
    {
        LinkStatusRig rig;
        const QString target = writePattern(rig.media() + "/A/clip.mov", 9000);
        const QString same = writePattern(rig.media() + "/B/clip.mov", 9000);
        const QString other = writePattern(rig.media() + "/C/clip.mov", 9000, 7);
        rig.model->setLinkStatusEntries(
            {linkEntry("clip.mov", target, {locationOf("Media", other), locationOf("Media", same)}, 9000)});
        QSet<QString> seen;
        connect(rig.model.get(), &AutoRelinkViewModel::stateChanged, this, [&](AutoRelinkField field) {
            if (field == AutoRelinkField::contentDifferingPaths)
                seen.unite(rig.state().contentDifferingPaths);
        });
        QVERIFY(rig.verifyContent());
        QCOMPARE(seen, QSet<QString>{normalizedLocationPath(other)});
        QCOMPARE(differing(rig.state(), same), "-");
        // A new run starts from nothing.
        rig.linkStatus->startContentVerification(rig.model->linkStatusLoadGeneration());
        QVERIFY(rig.state().contentDifferingPaths.isEmpty());
    }

    void aDifferingCopyIsNeverChosen_data()
    {
        QTest::addColumn<bool>("original");
        QTest::newRow("media change") << false;
        QTest::newRow("externalize") << true;
    }
    void aDifferingCopyIsNeverChosen()
    {
        QFETCH(bool, original);
        LinkStatusRig rig;
        const QString elsewhere = rig.relink.env.makeVolume("Other");
        rig.relink.volumes.setVolume(elsewhere, "Other");
        const QString bad = rig.media() + "/C/clip.mov";
        const QString good = rig.media() + "/B/clip.mov";
        LinkStatusEntry row = original
                                  ? originalEntry("clip.mov", rig.library + "/Original Media/clip.mov",
                                                  {locationOf("Media", bad), locationOf("Media", good)}, 9000)
                                  : linkEntry("clip.mov", elsewhere + "/clip.mov",
                                              {locationOf("Media", bad), locationOf("Media", good)}, 9000);
        const int badIndex = original ? 0 : 1;
        rig.model->setLinkStatusEntries({row});
        rig.model->publish(&AutoRelinkViewState::contentDifferingPaths, QSet<QString>{normalizedLocationPath(bad)},
                           AutoRelinkField::contentDifferingPaths);

        // The volume choice passes the differing copy over for the next one.
        if (original)
            rig.linkStatus->selectExternalizeVolume("Media");
        else
            rig.linkStatus->selectMediaChangeVolume("Media");
        QCOMPARE(rig.state().linkStatusEntries[0].selectedLocationIndex, badIndex + 1);

        // Nor can it be picked by hand; a good copy can.
        rig.linkStatus->selectLocation(row.id, badIndex);
        QCOMPARE(rig.state().linkStatusEntries[0].selectedLocationIndex, badIndex + 1);
        rig.linkStatus->selectLocation(row.id, -1);
        QCOMPARE(rig.state().linkStatusEntries[0].selectedLocationIndex, -1);
    }

    void volumePickingPassesOverDifferingCopies()
    {
        LinkStatusEntry row = linkEntry("a.mov", "/Volumes/X/a.mov",
                                        {locationOf("V", "/Volumes/V/1/a.mov"), locationOf("V", "/Volumes/V/2/a.mov")});
        QCOMPARE(firstUsableCopyOn(row, "V", {}), 1);
        QCOMPARE(firstUsableCopyOn(row, "V", {}, {"/Volumes/V/1/a.mov"}), 2);
        QCOMPARE(firstUsableCopyOn(row, "V", {}, {"/Volumes/V/1/a.mov", "/Volumes/V/2/a.mov"}), -1);
        // A sibling sharing the prefix is another file.
        QCOMPARE(firstUsableCopyOn(row, "V", {}, {"/Volumes/V/1/a.mov 2"}), 1);
    }

    void unknownLocalityAsksTheNetworkPolicy_data()
    {
        QTest::addColumn<int>("locality"); // 1 local, 0 remote, -1 unknown
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("nonLocal");
        QTest::newRow("local, changed") << 1 << true << false;
        QTest::newRow("remote, changed") << 0 << true << true;
        QTest::newRow("unknown, changed") << -1 << true << true;
        QTest::newRow("remote, unchanged") << 0 << false << false;
        QTest::newRow("unknown, unchanged") << -1 << false << false;
    }
    void unknownLocalityAsksTheNetworkPolicy()
    {
        QFETCH(int, locality);
        QFETCH(bool, changed);
        QFETCH(bool, nonLocal);
        LinkStatusRig rig;
        const QString share = rig.relink.env.makeVolume("Share");
        rig.relink.volumes.setVolume(share, "Share");
        rig.relink.volumes.setVolumeIsLocal(share, locality < 0 ? std::nullopt : std::optional<bool>(locality == 1));
        LinkStatusEntry row = originalEntry("clip.mov", share + "/Lib.fcpbundle/Original Media/clip.mov",
                                            {locationOf("Media", rig.media() + "/clip.mov")}, 9000);
        row.selectedLocationIndex = changed ? 0 : -1;
        // A local original with a change beside it does not hide the others.
        LinkStatusEntry local = originalEntry("local.mov", rig.library + "/Original Media/local.mov",
                                              {locationOf("Media", rig.media() + "/local.mov")}, 9000);
        local.selectedLocationIndex = 0;
        rig.model->setLinkStatusEntries({local, row});
        QCOMPARE(rig.linkStatus->hasNonLocalExternalizeSource(), nonLocal);
    }
};

QTEST_GUILESS_MAIN(TestModelMends)
#include "tst_modelmends.moc"
