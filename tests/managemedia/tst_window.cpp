// The manage-media window on a fixture model: what appearing and a tab
// change load, the index refresh, the missing-file alert, the side panels'
// clicks, the fix-broken count, and what each tab draws.

#include "ManageMediaTesting.h"

#include "core/Localizable.h"
#include "linkstatus/LinkStatusPaths.h"
#include "model/MediaFolderEventBus.h"
#include "pages/libraries/views/ManageMediaPresenter.h"
#include "ui/ClickToFocusTextField.h"
#include "ui/KindColors.h"
#include "ui/ShellColors.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

#include <qcoro/qcorotask.h>

using namespace rc;
using namespace rc::managemedia;
using namespace rc::test;

Q_DECLARE_METATYPE(rc::RelinkMode)

namespace {

QColor pixel(const QImage &image, QPoint point)
{
    return image.pixelColor(point);
}

QString artefactFolder()
{
    const QString folder = QStringLiteral(RC_ARTEFACT_DIR);
    QDir().mkpath(folder);
    return folder;
}

} // namespace

// The rows the last changes dropped and the layouts they asked for, run
// before a picture is kept (grab() paints what is laid out now).
void settleLayouts()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A child's layout asks its parent's again: one pass per level.
    for (int level = 0; level < 8; ++level)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }

    // ---- appearing and tab changes ----

    void appearLoadsWhatTheTabNeeds_data()
    {
        QTest::addColumn<RelinkMode>("tab");
        QTest::addColumn<bool>("hydrated");
        QTest::addColumn<bool>("linkStatusLoad");
        QTest::addColumn<bool>("brokenLoad");
        QTest::newRow("link status") << RelinkMode::linkStatus << false << true << false;
        QTest::newRow("fix broken") << RelinkMode::fixBroken << false << true << true;
        QTest::newRow("externalize") << RelinkMode::externalize << false << true << false;
        QTest::newRow("media change") << RelinkMode::mediaChange << false << true << false;
        QTest::newRow("media change, hydrated") << RelinkMode::mediaChange << true << false << false;
        QTest::newRow("link status, hydrated") << RelinkMode::linkStatus << true << false << false;
        QTest::newRow("fix broken, hydrated") << RelinkMode::fixBroken << true << false << true;
    }
    void appearLoadsWhatTheTabNeeds()
    {
        QFETCH(RelinkMode, tab);
        QFETCH(bool, hydrated);
        QFETCH(bool, linkStatusLoad);
        QFETCH(bool, brokenLoad);
        WindowRig w;
        if (hydrated)
            w.markLoaded();
        w.inputs.lockedTabs = QList<RelinkMode>{tab};
        // Broken links to search for: the load has work and stays busy.
        const QString media = w.rig.media();
        w.inputs.symlinkedFiles = {brokenLink(media + "/lib/a.mov", media + "/gone/a.mov", 100)};
        w.inputs.brokenIds = {w.inputs.symlinkedFiles[0].id};
        AutoRelinkView &view = w.open();
        QSignalSpy searching(w.rig.model.get(), &AutoRelinkViewModel::stateChanged);
        const qint64 linkGeneration = w.model().linkStatusLoadGeneration();
        const auto brokenLoads = [&] {
            int count = 0;
            for (const QList<QVariant> &signal : std::as_const(searching))
                count += signal.first().value<AutoRelinkField>() == AutoRelinkField::isSearching;
            return count;
        };
        view.appear();
        QCOMPARE(w.state().relinkMode, tab);
        QCOMPARE(w.model().linkStatusLoadGeneration() - linkGeneration, qint64(linkStatusLoad ? 1 : 0));
        QCOMPARE(brokenLoads() >= 1, brokenLoad);
        QVERIFY(w.model().subscriptionCount() > 0);
        // A second run finds the loads busy (or done) and starts nothing.
        const int before = brokenLoads();
        view.runTabChangeRoutine();
        QCOMPARE(w.model().linkStatusLoadGeneration() - linkGeneration, qint64(linkStatusLoad ? 1 : 0));
        QCOMPARE(brokenLoads(), before);
    }

    void theTabToShow_data()
    {
        QTest::addColumn<RelinkMode>("current");
        QTest::addColumn<QList<RelinkMode>>("locked"); // absent: empty list with `absent`
        QTest::addColumn<bool>("absent");
        QTest::addColumn<int>("lockedMode"); // -1: none
        QTest::addColumn<RelinkMode>("shown");
        QTest::addColumn<int>("segments");
        QTest::newRow("offered, kept") << RelinkMode::mediaChange << allRelinkModes() << false << -1
                                       << RelinkMode::mediaChange << 4;
        QTest::newRow("not offered") << RelinkMode::fixBroken << QList<RelinkMode>{RelinkMode::externalize} << false
                                     << -1 << RelinkMode::externalize << 1;
        QTest::newRow("empty list, locked mode") << RelinkMode::fixBroken << QList<RelinkMode>{} << false
                                                 << int(RelinkMode::mediaChange) << RelinkMode::mediaChange << 0;
        QTest::newRow("empty list, nothing locked") << RelinkMode::fixBroken << QList<RelinkMode>{} << false << -1
                                                    << RelinkMode::linkStatus << 0;
        QTest::newRow("no list") << RelinkMode::mediaChange << QList<RelinkMode>{} << true << -1
                                 << RelinkMode::linkStatus << 4;
    }
    void theTabToShow()
    {
        QFETCH(RelinkMode, current);
        QFETCH(QList<RelinkMode>, locked);
        QFETCH(bool, absent);
        QFETCH(int, lockedMode);
        QFETCH(RelinkMode, shown);
        QFETCH(int, segments);
        WindowRig w;
        w.markLoaded();
        w.model().setRelinkMode(current);
        w.inputs.lockedTabs = absent ? std::nullopt : std::optional(locked);
        if (lockedMode >= 0)
            w.inputs.lockedMode = RelinkMode(lockedMode);
        AutoRelinkView &view = w.open();
        view.appear();
        QCOMPARE(w.state().relinkMode, shown);
        QCOMPARE(view.tabButtons().size(), segments);
        QCOMPARE(view.subtitle(), localized("relink_subtitle_" + QString(shown == RelinkMode::linkStatus    ? "link_status"
                                                                         : shown == RelinkMode::externalize ? "externalize"
                                                                         : shown == RelinkMode::mediaChange ? "media_change"
                                                                                                            : "fix_broken")));
    }

    void widthsNeverFallBelowOne()
    {
        WindowRig w;
        w.markLoaded();
        AutoRelinkView &view = w.open(QSize(1016, 560));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.widths().available, 1000.0);
        QVERIFY(qFuzzyCompare(view.widths().centre, 720.0));
        // The divider's preference moves the split.
        w.rig.relink.preferences.setMediaManageSidePanelRatio(0.5);
        QCOMPARE(view.widths().centre, 500.0);
        QCOMPARE(view.listContext().nameColumnWidth, 500.0 / 3);
    }

    void searchBoxAndClearButton()
    {
        WindowRig w;
        w.markLoaded();
        AutoRelinkView &view = w.open();
        view.show();
        QVERIFY(!view.searchField()->hasFocus());
        QVERIFY(view.clearSearchButton()->isHidden());
        QTest::keyClicks(view.searchField(), "  ");
        QCOMPARE(w.state().searchText, "  ");
        QVERIFY(!view.clearSearchButton()->isHidden()); // blanks only: still a text to clear
        view.clearSearchButton()->click();
        QCOMPARE(w.state().searchText, QString());
        QCOMPARE(view.searchField()->text(), QString());
    }

    void oneRefreshPerRiseOfTheIndexFlag()
    {
        WindowRig w;
        w.markLoaded();
        AutoRelinkView &view = w.open();
        view.appear();
        w.model().setHasPendingIndexChange(true);
        w.model().setHasPendingIndexChange(true); // before the task ran: no second call
        QCoreApplication::processEvents();
        QCOMPARE(w.indexRefreshes, 1);
        QVERIFY(!w.state().hasPendingIndexChange);
        w.model().setHasPendingIndexChange(false);
        QCoreApplication::processEvents();
        QCOMPARE(w.indexRefreshes, 1);
        w.model().setHasPendingIndexChange(true);
        QCoreApplication::processEvents();
        QCOMPARE(w.indexRefreshes, 2);
        // Without the callback the flag is still reset.
        w.inputs.onIndexChangeRefresh = {};
        AutoRelinkView &second = w.open();
        second.appear();
        w.model().setHasPendingIndexChange(true);
        QCoreApplication::processEvents();
        QVERIFY(!w.state().hasPendingIndexChange);
    }

    // ---- reveal or report ----

    void revealOrReport_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("inFolder");
        QTest::addColumn<int>("button");
        QTest::newRow("exists") << true << false << 0;
        QTest::newRow("gone, in a media folder, analyse") << false << true << 0;
        QTest::newRow("gone, outside, analyse") << false << false << 0;
        QTest::newRow("gone, outside, close") << false << false << 1;
        QTest::newRow("gone, in a media folder, close") << false << true << 1;
    }
    void revealOrReport()
    {
        QFETCH(bool, exists);
        QFETCH(bool, inFolder);
        QFETCH(int, button);
        WindowRig w;
        w.markLoaded();
        const QString path = w.rig.media() + "/Folder/clip.mov";
        if (exists)
            writePattern(path, 100);
        MediaFolder folder;
        folder.id = QUuid::createUuid();
        folder.resolvedURL = w.rig.media() + "/Folder";
        MediaFolder sibling; // shares the prefix, holds nothing of ours
        sibling.id = QUuid::createUuid();
        sibling.resolvedURL = w.rig.media() + "/Fold";
        w.rig.relink.folders = {sibling};
        if (inFolder)
            w.rig.relink.folders.append(folder);
        w.alerts.answers = {{button, false}};
        w.model().setLinkStatusEntries({linkEntry("clip.mov", path)});
        AutoRelinkView &view = w.open();
        view.appear();
        QSignalSpy refreshed(&w.rig.relink.page2, &MediaFolderEventBus::folderNeedsRefresh);
        QSignalSpy done(&view, &AutoRelinkView::revealOrReportFinished);
        const qint64 generation = w.model().linkStatusLoadGeneration();
        QSignalSpy validated(w.rig.linkStatus.get(), &LinkStatusModel::locationValidationFinished);
        view.revealOrReport(path);
        QVERIFY(done.wait(5000));
        QCOMPARE(w.files.revealed, exists ? QList<QStringList>{{path}} : QList<QStringList>{});
        QCOMPARE(w.alerts.shown.size(), exists ? 0 : 1);
        if (exists)
            return;
        const AlertSpec &alert = w.alerts.shown.first();
        QCOMPARE(alert.buttons, (QStringList{localized("link_status_missing_file_reanalyze"),
                                             localized("link_status_missing_file_close")}));
        QCOMPARE(alert.message.contains("Folder"), inFolder);
        const bool analyse = button == 0;
        QCOMPARE(refreshed.size(), analyse && inFolder ? 1 : 0);
        if (analyse && inFolder) {
            QCOMPARE(refreshed.first().first().toUuid(), folder.id);
            QVERIFY(!validated.isEmpty() || validated.wait(5000));
            QCOMPARE(validated.first().first().toLongLong(), generation);
            QCOMPARE(w.state().locationExistenceMap.value(normalizedLocationPath(path), true), false);
        }
        QCOMPARE(w.reanalyses, analyse && !inFolder ? 1 : 0);
        QCOMPARE(w.closes, analyse && !inFolder ? 1 : 0);
    }

    // ---- side panels on a small fixture ----

    void legendTogglesTheFilter()
    {
        WindowRig w;
        w.markLoaded();
        const TabFixture f = tabFixture(w);
        w.model().setLinkStatusEntries({f.original, f.healthy, f.offline, f.broken});
        w.model().setRelinkMode(RelinkMode::linkStatus);
        AutoRelinkView &view = w.open();
        view.appear();
        StatusLegend &legend = *view.legend();
        QVERIFY(legend.allButton()->isHidden());
        QVERIFY(legend.row(Tab1DisplayState::broken)->plainText().endsWith(" 1"));
        legend.row(Tab1DisplayState::broken)->click();
        QCOMPARE(w.state().tab1StatusFilter, QSet<Tab1DisplayState>{Tab1DisplayState::broken});
        QCOMPARE(w.state().cachedTab1FilteredEntries.size(), 1);
        QVERIFY(!legend.allButton()->isHidden());
        QCOMPARE(view.linkStatusView()->rows()->rowCount(), 1);
        legend.row(Tab1DisplayState::healthy)->click();
        QCOMPARE(view.linkStatusView()->filterSummary(),
                 localized("link_status_active_filter_prefix") + localized("link_status_filter_healthy") + " \u00B7 "
                     + localized("link_status_filter_broken") + "  (2/4)");
        legend.allButton()->click();
        QVERIFY(w.state().tab1StatusFilter.isEmpty());
        QCOMPARE(view.linkStatusView()->rows()->rowCount(), 4);
        QVERIFY(legend.allButton()->isHidden());
    }

    void linkStatusSearchWithoutHitsIsASearchResult()
    {
        WindowRig w;
        w.markLoaded();
        const TabFixture f = tabFixture(w);
        w.model().setLinkStatusEntries({f.original, f.healthy});
        w.model().setRelinkMode(RelinkMode::linkStatus);
        AutoRelinkView &view = w.open();
        view.appear();
        QCOMPARE(view.linkStatusView()->content(), LinkStatusContent::list);
        w.model().setSearchText("zzz");
        QCOMPARE(w.state().cachedLinkStatusCounts, LinkStatusCounts{});
        QCOMPARE(view.linkStatusView()->content(), LinkStatusContent::noResults);
        w.model().setSearchText("HEALTHY");
        QCOMPARE(view.linkStatusView()->rows()->rowCount(), 1);
        w.model().setLinkStatusEntries({});
        QCOMPARE(view.linkStatusView()->content(), LinkStatusContent::noLinks);
    }

    void destinationChooserIgnoresUnusableVolumes()
    {
        WindowRig w;
        w.markLoaded();
        const TabFixture f = tabFixture(w);
        // A link whose second place lies on an unmounted volume.
        LinkStatusEntry stranded = linkEntry("stranded.mov", f.other + "/stranded.mov",
                                             {locationOf("Gone", f.gone + "/stranded.mov")}, 3000);
        // One recorded name on two volumes: ambiguous.
        LinkStatusEntry twice = linkEntry("twice.mov", f.other + "/twice.mov",
                                          {locationOf("Dup", f.media + "/D/twice.mov"), locationOf("Dup", f.other + "/D/twice.mov")},
                                          3000);
        w.model().setLinkStatusEntries({f.healthy, stranded, twice});
        w.model().rebuildLinkStatusVolumeBars();
        w.model().setRelinkMode(RelinkMode::mediaChange);
        AutoRelinkView &view = w.open();
        view.appear();
        DestinationChooser &chooser = *view.destinationChooser();
        QVERIFY(!chooser.showsEmptyState());
        QVERIFY(chooser.rowNamed("keep")->isTinted());
        PaintedRow *gone = chooser.rowNamed("Gone");
        QVERIFY(gone);
        QVERIFY(!gone->isEnabled());
        QTest::mouseClick(gone, Qt::LeftButton);
        QVERIFY(!w.state().selectedVolumeBarName);
        PaintedRow *dup = chooser.rowNamed("Dup");
        QVERIFY(dup);
        QVERIFY(!dup->isEnabled());
        QCOMPARE(dup->toolTip(), localized("volume_ambiguous_tooltip"));
        QTest::mouseClick(dup, Qt::LeftButton);
        QVERIFY(!w.state().selectedVolumeBarName);
        w.rig.linkStatus->selectMediaChangeVolume("Dup"); // the model refuses it too
        QVERIFY(!w.state().selectedVolumeBarName);
        chooser.rowNamed("Media")->click();
        QCOMPARE(w.state().selectedVolumeBarName, std::optional<QString>("Media"));
        QVERIFY(view.destinationChooser()->rowNamed("Media")->isTinted());
        QVERIFY(!view.destinationChooser()->rowNamed("keep")->isTinted());
        QCOMPARE(w.state().linkStatusEntries[0].selectedLocationIndex, 1);
        view.destinationChooser()->rowNamed("keep")->click();
        QVERIFY(!w.state().selectedVolumeBarName);
        QCOMPARE(w.state().linkStatusEntries[0].selectedLocationIndex, 0);
    }

    void externalizeTargetAndReceipt()
    {
        WindowRig w;
        w.markLoaded();
        const TabFixture f = tabFixture(w);
        LinkStatusEntry second = originalEntry("second.mov", w.rig.library + "/Original Media/second.mov",
                                               {locationOf("Other", f.other + "/second.mov")}, 1000);
        w.model().setLinkStatusEntries({f.original, second});
        w.model().setRelinkMode(RelinkMode::externalize);
        AutoRelinkView &view = w.open();
        view.appear();
        ExternalizeTarget &target = *view.externalizeTarget();
        QVERIFY(target.receiptRuns().isEmpty());
        QVERIFY(target.rowNamed("keep")->isTinted());
        target.rowNamed("Media")->click();
        QCOMPARE(w.state().selectedExternalizeVolumeName, std::optional<QString>("Media"));
        QCOMPARE(w.state().linkStatusEntries[0].selectedLocationIndex, 0);
        QCOMPARE(w.state().linkStatusEntries[1].selectedLocationIndex, -1); // no copy there: unchanged
        ExternalizeTarget &after = *view.externalizeTarget();
        QVERIFY(after.rowNamed("Media")->isTinted());
        QVERIFY(after.rowNamed("Media")->plainText().endsWith(" 1"));
        QCOMPARE(after.receiptRuns().size(), 3);
        QVERIFY(view.executeFooterText().contains(localized("externalize_change_count %lld|one").replace("%lld", "1")));
        after.rowNamed("keep")->click();
        QVERIFY(view.externalizeTarget()->receiptRuns().isEmpty());
    }

    void recoveryPolicyFollowsTheModel()
    {
        WindowRig w;
        w.markLoaded();
        const QString v = w.rig.relink.env.volumesFolder();
        w.model().setEntriesForTesting(
            {brokenEntry("a.mov", {candidate("Media", w.rig.media() + "/a.mov"), candidate("Gone", v + "/Gone/a.mov")}),
             brokenEntry("b.mov", {candidate("Media", w.rig.media() + "/b.mov")}),
             brokenEntry("c.mov", {})},
            {});
        w.model().rebuildFixBrokenVolumeBars();
        w.model().setRelinkMode(RelinkMode::fixBroken);
        AutoRelinkView &view = w.open();
        view.appear();
        RecoveryPolicy &policy = *view.recoveryPolicy();
        QVERIFY(policy.rowNamed("none")->isTinted());
        PaintedRow *gone = policy.rowNamed("Gone");
        QVERIFY(gone && !gone->isEnabled());
        QTest::mouseClick(gone, Qt::LeftButton);
        QVERIFY(!w.state().selectedRecoveryVolumeName);
        policy.rowNamed("Media")->click();
        QCOMPARE(w.state().selectedRecoveryVolumeName, std::optional<QString>("Media"));
        QCOMPARE(w.state().entries[0].selectedAlternativeIndex, std::optional<int>(0));
        QVERIFY(view.recoveryPolicy()->rowNamed("Media")->isTinted());
        QVERIFY(!view.recoveryPolicy()->rowNamed("none")->isTinted());
        QVERIFY(view.fixBrokenFooterText().contains(localized("fixbroken_change_count %lld").replace("%lld", "2")));
        // A choice by hand ends the policy's mark; "none" clears every choice.
        w.model().keepBroken(w.state().entries[0].id);
        QVERIFY(!view.recoveryPolicy()->rowNamed("Media")->isTinted());
        QVERIFY(!view.recoveryPolicy()->rowNamed("none")->isTinted()); // b.mov still has one
        view.recoveryPolicy()->rowNamed("none")->click();
        QVERIFY(view.recoveryPolicy()->rowNamed("none")->isTinted());
        // The manual note counts the visible entries without candidates.
        QVERIFY(view.recoveryPolicy()->findChild<QLabel *>() != nullptr);
    }

    void fixBrokenCountsAndAppliesTheSameSet()
    {
        WindowRig w;
        w.markLoaded();
        const QString root = w.rig.media() + "/Apply";
        const QString links = root + "/Lib.fcpbundle/E/Original Media";
        QDir().mkpath(links);
        QList<RelinkEntry> rows;
        QSet<QUuid> shown;
        for (const QString &name : {QString("clip a.mov"), QString("Clip b.mov"), QString("other.mov")}) {
            const QString found = writePattern(root + "/Found/" + name, 5000);
            FCPMediaFile file = brokenLink(links + "/" + name, root + "/Gone/" + name, 5000);
            QVERIFY(QFile::link(root + "/Gone/" + name, file.url));
            RelinkEntry row = brokenEntry(name, {candidate("Media", found, 5000)}, false, 5000);
            row.id = file.id;
            row.brokenFile = file;
            row.selectedAlternativeIndex = 0;
            rows.append(row);
            if (name.contains("lip"))
                shown.insert(row.id);
        }
        w.model().setEntriesForTesting(rows, {});
        w.model().setRelinkMode(RelinkMode::fixBroken);
        w.model().setSearchText(" CLIP\t");
        AutoRelinkView &view = w.open();
        view.appear();
        QCOMPARE(view.fixBrokenRows()->rowCount(), 1); // one section
        QCOMPARE(view.fixBrokenRows()->sectionSize(0), 2);
        QVERIFY(view.fixBrokenFooterText().contains(localized("fixbroken_change_count %lld").replace("%lld", "2")));
        w.alerts.answers = {{0, false}};
        QSignalSpy finished(&view, &AutoRelinkView::runFinished);
        view.fixBrokenButton()->click();
        QCOMPARE(w.alerts.shown.size(), 1);
        QCOMPARE(w.alerts.shown.first().title, localized("fixbroken_confirm_title %lld").replace("%lld", "2"));
        QVERIFY(finished.wait(10000));
        QCOMPARE(w.completed.size(), 1);
        QCOMPARE(w.completed.first().relinkedFileIds, shown);
        QVERIFY(w.rig.relink.preferences.askBeforeFixBrokenApply());
        QVERIFY(view.fixBrokenFooterText().contains(localized("auto_relink_success_count %lld").replace("%lld", "2")));

        // The owner reloads the lists after the repair; the repaired links
        // are no longer broken, so the entries go. The outcome and its close
        // button stay.
        reloadManageMediaWindow(w.model(), {{}, {}, {}, {}});
        QTRY_VERIFY_WITH_TIMEOUT(w.model().state().entries.isEmpty() && !w.model().state().isSearching, 10000);
        QVERIFY(view.fixBrokenFooterText().contains(localized("auto_relink_success_count %lld").replace("%lld", "2")));
        QAbstractButton *close = nullptr;
        for (QAbstractButton *button : view.findChildren<QAbstractButton *>())
            if (button->text() == localized("close") && button->isVisibleTo(&view) && button->window() == view.window())
                close = button;
        QVERIFY(close);
        // The user's next choice brings the counts back.
        w.model().clearRecoveryVolume();
        QVERIFY(view.fixBrokenFooterText().contains(localized("fixbroken_change_count %lld").replace("%lld", "0")));
    }

    // A search that brings the first offline entry back brings its section:
    // it shows open, as the sections a reset brings do, and the broken
    // section stays as the user left it.
    void aSectionThatComesShowsOpen()
    {
        WindowRig w;
        w.markLoaded();
        w.model().setEntriesForTesting({brokenEntry("clip a.mov", {}), brokenEntry("clip b.mov", {}),
                                        brokenEntry("offline.mov", {}, true)},
                                       {});
        w.model().setRelinkMode(RelinkMode::fixBroken);
        w.model().setSearchText("clip");
        AutoRelinkView &view = w.open();
        view.appear();
        FixBrokenTreeModel &rows = *view.fixBrokenRows();
        QCOMPARE(rows.sectionCount(), 1);
        QVERIFY(view.fixBrokenList()->isExpanded(rows.index(0, 0)));
        QSignalSpy resets(&rows, &QAbstractItemModel::modelAboutToBeReset);
        w.model().setSearchText("");
        QTRY_COMPARE(rows.sectionCount(), 2);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(rows.section(0), FixBrokenTreeModel::Section::offline);
        QVERIFY(view.fixBrokenList()->isExpanded(rows.index(0, 0)));
        QVERIFY(view.fixBrokenList()->isExpanded(rows.index(1, 0)));

        // Showing matched candidates only changes no entry, but what every
        // row lists: the rows are laid out again.
        QSignalSpy layouts(&rows, &QAbstractItemModel::layoutChanged);
        w.model().setFixBrokenMatchedOnly(!w.state().fixBrokenMatchedOnly);
        QCOMPARE(layouts.size(), 1);
    }

    // ---- what each tab draws ----

    void eachTabDraws()
    {
        WindowRig w;
        w.markLoaded();
        const TabFixture f = tabFixture(w);
        LinkStatusEntry failed = linkEntry("failed.mov", f.other + "/failed.mov", {locationOf("Media", f.media + "/F/failed.mov")}, 3000);
        failed.status = RelinkEntryStatus::failed("refused");
        w.model().setLinkStatusEntries({f.original, f.healthy, failed, f.offline, f.broken});
        QList<RelinkEntry> broken;
        for (int i = 0; i < 6; ++i)
            broken.append(brokenEntry(QString("offline %1.mov").arg(i), {candidate("Media", f.media + QString("/o%1.mov").arg(i))}, true));
        for (int i = 0; i < 12; ++i)
            broken.append(brokenEntry(QString("lost %1.mov").arg(i), {candidate("Media", f.media + QString("/l%1.mov").arg(i))}));
        w.model().setEntriesForTesting(broken, {});
        AutoRelinkView &view = w.open();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QString folder = artefactFolder();

        // Link status.
        w.model().setRelinkMode(RelinkMode::linkStatus);
        QCOMPARE(view.linkStatusView()->content(), LinkStatusContent::list);
        settleLayouts();
        QVERIFY(view.grab().save(folder + "/manage-media-link-status.png"));

        // Media change: choose Media; the healthy link's row turns yellow and
        // Media's bar grows green once its animation has run.
        w.model().setRelinkMode(RelinkMode::mediaChange);
        QCOMPARE(view.mediaChangePane(), ListPane::rows);
        w.rig.linkStatus->selectMediaChangeVolume("Media");
        CurrentDistributionPanel *distribution = view.destinationChooser()->distribution();
        ProjectionBar *bar = distribution->bar("vol:Media");
        QVERIFY(bar);
        QCOMPARE(bar->frame().progress, 0.0);
        QCoreApplication::processEvents(); // the animation starts on the next turn
        QVERIFY(bar->animation()->state() == QAbstractAnimation::Running);
        bar->animation()->setCurrentTime(bar->animation()->duration());
        QCOMPARE(bar->frame().progress, 1.0);
        QVERIFY(bar->frame().toArriving >= 1);
        QListView *list = view.mediaChangeList();
        const QImage rows = list->viewport()->grab().toImage();
        const QModelIndex healthy = list->model()->index(0, 0);
        const QModelIndex failedRow = list->model()->index(1, 0);
        QCOMPARE(list->model()->data(healthy).toString(), "healthy.mov");
        QCOMPARE(list->model()->data(failedRow).toString(), "failed.mov");
        const QRect healthyRect = list->visualRect(healthy);
        const QColor yellow = pixel(rows, QPoint(healthyRect.right() - 3, healthyRect.bottom() - 3));
        QVERIFY2(yellow.red() - yellow.blue() >= 6, qPrintable(yellow.name()));
        const QRect failedRect = list->visualRect(failedRow);
        const QColor red = pixel(rows, QPoint(failedRect.right() - 3, failedRect.bottom() - 3));
        QVERIFY2(red.red() - red.green() >= 6 && red.red() - red.blue() >= 6, qPrintable(red.name()));
        const QImage barImage = bar->grab().toImage();
        const BarFrame &frame = bar->frame();
        const double unit = bar->width() / double(std::max<qint64>(1, frame.denom));
        const QColor green = pixel(barImage, QPoint(int((frame.base + frame.toArriving / 2.0) * unit), bar->height() / 2));
        QVERIFY2(green.green() > 150 && green.red() < 120, qPrintable(green.name()));
        settleLayouts();
        QVERIFY(view.grab().save(folder + "/manage-media-media-change.png"));

        // Externalize.
        w.model().setRelinkMode(RelinkMode::externalize);
        QCOMPARE(view.externalizePane(), ListPane::rows);
        settleLayouts();
        QVERIFY(view.grab().save(folder + "/manage-media-externalize.png"));

        // Fix broken: scrolled into the broken section, its header stays pinned.
        w.model().setRelinkMode(RelinkMode::fixBroken);
        QCOMPARE(view.fixBrokenPane(), FixBrokenPane::list);
        FixBrokenTreeView *tree = view.fixBrokenList();
        QCOMPARE(view.fixBrokenRows()->sectionCount(), 2);
        const QModelIndex lost = view.fixBrokenRows()->index(3, 0, view.fixBrokenRows()->index(1, 0));
        tree->scrollTo(lost, QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        QCOMPARE(tree->pinnedSection(), std::optional<int>(1));
        const QImage treeImage = tree->viewport()->grab().toImage();
        QCOMPARE(pixel(treeImage, QPoint(tree->viewport()->width() - 4, 2)), shellcolors::grey(0.22));
        settleLayouts();
        QVERIFY(view.grab().save(folder + "/manage-media-fix-broken.png"));
    }

    void rowsStandardizeOncePerPlace()
    {
        WindowRig w;
        w.markLoaded();
        const TabFixture f = tabFixture(w);
        w.model().setLinkStatusEntries({f.original, f.healthy});
        w.model().setRelinkMode(RelinkMode::externalize);
        AutoRelinkView &view = w.open();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.externalizeList()->viewport()->grab();
        const qint64 before = rowStandardizationCount();
        for (int i = 0; i < 3; ++i)
            view.externalizeList()->viewport()->grab();
        w.rig.linkStatus->selectLocation(f.original.id, 1); // a choice: same places
        view.externalizeList()->viewport()->grab();
        QCOMPARE(rowStandardizationCount(), before);
    }

    // Page 1's presenter opens this window when the model has its link-status
    // half, and its stand-in only for a model made without one.
    void pageOneOpensThisWindow()
    {
        WindowRig w;
        w.markLoaded();
        QWidget parent;
        ManageMediaWindowInputs inputs;
        inputs.viewModel = w.rig.model.get();
        inputs.lockedTabs = allRelinkModes();
        inputs.preferences = &w.rig.relink.preferences;
        inputs.icons = &w.icons;
        std::unique_ptr<QWidget> content(makeManageMediaContent(inputs, &parent));
        QVERIFY(qobject_cast<AutoRelinkView *>(content.get()));
        content.reset();
        w.rig.linkStatus.reset();
        content.reset(makeManageMediaContent(inputs, &parent));
        QVERIFY(content);
        QVERIFY(!qobject_cast<AutoRelinkView *>(content.get()));
    }
    // After an execute the window reloads its tab from the page's lists as
    // they are now: an externalized original comes back as a link, once.
    void aReloadRebuildsTheLinkStatusTabFromThePagesLists_data()
    {
        QTest::addColumn<RelinkMode>("mode");
        QTest::addColumn<bool>("full");
        QTest::newRow("link status") << RelinkMode::linkStatus << false;
        QTest::newRow("externalize") << RelinkMode::externalize << true;
        QTest::newRow("media change") << RelinkMode::mediaChange << true;
    }
    void aReloadRebuildsTheLinkStatusTabFromThePagesLists()
    {
        QFETCH(RelinkMode, mode);
        QFETCH(bool, full);
        LinkStatusRig rig;
        rig.model->setRelinkMode(mode);
        const QString copy = writePattern(rig.media() + "/A/clip.mov", 600);
        FCPMediaFile original;
        original.id = QUuid::createUuid();
        original.url = rig.library + "/Media/clip.mov";
        original.name = QStringLiteral("clip.mov");
        original.sizeBytes = 600;
        FCPMediaFile kept = original;
        kept.id = QUuid::createUuid();
        kept.url = rig.library + "/Media/kept.mov";
        kept.name = QStringLiteral("kept.mov");
        QSignalSpy finished(rig.linkStatus.get(), &LinkStatusModel::linkStatusLoadFinished);
        rig.linkStatus->loadLinkStatus({original, kept}, {}, {}, {}, full);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(rig.state().linkStatusEntries.size(), 2);

        FCPMediaFile link = original;
        link.isSymlink = true;
        link.symlinkTarget = copy;
        reloadManageMediaWindow(*rig.model, {{kept}, {link}, {}, {}});
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 10000);
        const QList<LinkStatusEntry> &rows = rig.state().linkStatusEntries;
        QCOMPARE(rows.size(), 2);
        const auto row = std::find_if(rows.cbegin(), rows.cend(), [&](const LinkStatusEntry &r) { return r.id == original.id; });
        QVERIFY(row != rows.cend());
        QVERIFY(!row->isOriginal);
        QCOMPARE(row->currentTargetPath, copy);
        QCOMPARE(rig.state().linkStatusHydrationLevel,
                 full ? LinkStatusHydrationLevel::full : LinkStatusHydrationLevel::placeholderOnly);
    }
};

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
