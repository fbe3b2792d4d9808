// The window's decisions that need no widget: widths, panes, texts, bar
// arithmetic and the execute confirmations.

#include "managemedia/ApplyFooterState.h"
#include "managemedia/ManageMediaRules.h"

#include "core/Localizable.h"
#include "model/VolumeNames.h"
#include "relink/LinkStatusLists.h"
#include "support/FakeVolumeInfo.h"

#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace rc;
using namespace rc::managemedia;
using rc::test::FakeVolumeInfo;

Q_DECLARE_METATYPE(rc::managemedia::ListPane)
Q_DECLARE_METATYPE(rc::managemedia::LinkStatusContent)
Q_DECLARE_METATYPE(rc::managemedia::FixBrokenPane)
Q_DECLARE_METATYPE(rc::managemedia::ApplyFooterState::Phase)
Q_DECLARE_METATYPE(rc::managemedia::SameFileState)
Q_DECLARE_METATYPE(rc::managemedia::AlertSpec::Kind)
Q_DECLARE_METATYPE(rc::NASDeletePolicy)
Q_DECLARE_METATYPE(rc::RelinkMode)

namespace {

// Answers every alert with a fixed button and check box, and keeps what it was shown.
class ScriptedAlerts final : public AlertPresenter
{
public:
    AlertAnswer answer;
    QList<AlertSpec> shown;
    void present(const AlertSpec &spec, std::function<void(const AlertAnswer &)> answered) override
    {
        shown.append(spec);
        answered(answer);
    }
};

LinkStatusEntry row(const QString &name, bool original, int selected, int current,
                    QList<CandidateMatchingMode> modes = {CandidateMatchingMode::exactName,
                                                          CandidateMatchingMode::exactName})
{
    LinkStatusEntry entry;
    entry.id = QUuid::createUuid();
    entry.file.name = name;
    entry.isOriginal = original;
    entry.selectedLocationIndex = selected;
    entry.currentLocationIndex = current;
    entry.allLocationModes = modes;
    for (qsizetype i = 0; i < modes.size(); ++i) {
        FileLocation location;
        location.volumeName = "V";
        location.absolutePath = "/Volumes/V/" + name;
        entry.allLocations.append(location);
    }
    return entry;
}

VolumeDistributionItem item(const QString &label, int original, int healthy, int offline, int broken,
                            int arriving = 0, bool target = false)
{
    VolumeDistributionItem out;
    out.label = label;
    out.originalCount = original;
    out.healthyCount = healthy;
    out.offlineCount = offline;
    out.brokenCount = broken;
    out.arrivingCount = arriving;
    out.isProjectionTarget = target;
    return out;
}

} // namespace

class TestRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setLocalizationLanguage(QLocale::English);
        m_volumes.setVolume("/", "Macintosh HD");
        m_volumes.setVolume("/Volumes/M", "M");
        m_volumes.install();
    }

    void widths_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("centre");
        QTest::newRow("17 wide") << 17.0 << 0.72 << 1.0 << 1.0;
        QTest::newRow("18 wide") << 18.0 << 0.72 << 2.0 << 1.44;
        QTest::newRow("zero") << 0.0 << 0.72 << 1.0 << 1.0;
        QTest::newRow("negative") << -40.0 << 0.72 << 1.0 << 1.0;
        QTest::newRow("960 default ratio") << 976.0 << 0.72 << 960.0 << 691.2;
        QTest::newRow("tiny ratio") << 100.0 << 0.001 << 84.0 << 1.0;
    }
    void widths()
    {
        QFETCH(double, width);
        QFETCH(double, ratio);
        QFETCH(double, available);
        QFETCH(double, centre);
        const WindowWidths widths = windowWidths(width, ratio);
        QCOMPARE(widths.available, available);
        QVERIFY(qFuzzyCompare(widths.centre, centre));
    }

    void playbackTime_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("59.99") << 59.99 << "0:59";
        QTest::newRow("75.9") << 75.9 << "1:15";
        QTest::newRow("3599.9") << 3599.9 << "59:59";
        QTest::newRow("3600") << 3600.0 << "1:00:00";
        QTest::newRow("3725") << 3725.0 << "1:02:05";
        QTest::newRow("100 hours") << 360000.0 << "100:00:00";
        QTest::newRow("zero") << 0.0 << "0:00";
        QTest::newRow("negative") << -1.0 << "0:00";
        QTest::newRow("tiny negative") << -0.2 << "0:00";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "0:00";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "0:00";
    }
    void playbackTime()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatPlaybackTime(seconds), text);
    }

    void candidateAttributes_data()
    {
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("sizeKind");
        QTest::addColumn<qint64>("delta");
        QTest::newRow("200 smaller") << qint64(1200) << qint64(1000) << int(CandidateSize::Kind::mismatch) << qint64(-200);
        QTest::newRow("1 larger") << qint64(1200) << qint64(1201) << int(CandidateSize::Kind::mismatch) << qint64(1);
        QTest::newRow("equal") << qint64(1200) << qint64(1200) << int(CandidateSize::Kind::match) << qint64(0);
        QTest::newRow("lost size unknown") << qint64(0) << qint64(1000) << int(CandidateSize::Kind::none) << qint64(0);
        QTest::newRow("candidate size unknown") << qint64(1200) << qint64(0) << int(CandidateSize::Kind::none) << qint64(0);
        QTest::newRow("negative") << qint64(-5) << qint64(1000) << int(CandidateSize::Kind::none) << qint64(0);
    }
    void candidateAttributes()
    {
        QFETCH(qint64, expected);
        QFETCH(qint64, size);
        QFETCH(int, sizeKind);
        QFETCH(qint64, delta);
        const CandidateSize state = candidateSizeState(expected, size);
        QCOMPARE(int(state.kind), sizeKind);
        QCOMPARE(state.delta, delta);
    }

    void candidateDatesAndDurations()
    {
        const QDateTime lost(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
        QCOMPARE(dateMatches(lost, lost.addSecs(3)), std::optional<bool>(true));
        QCOMPARE(dateMatches(lost, lost.addSecs(-3)), std::optional<bool>(true));
        QCOMPARE(dateMatches(lost, lost.addMSecs(3001)), std::optional<bool>(false));
        QCOMPARE(dateMatches(std::nullopt, lost), std::nullopt);
        QCOMPARE(durationMatches(10.0, 10.5), std::optional<bool>(true));
        QCOMPARE(durationMatches(10.0, 9.5), std::optional<bool>(true));
        QCOMPARE(durationMatches(10.0, 10.51), std::optional<bool>(false));
        QCOMPARE(durationMatches(0.0, 10.0), std::nullopt);
        QCOMPARE(durationMatches(std::nullopt, 10.0), std::nullopt);
        QVERIFY(nameMatches(CandidateMatchingMode::exactName));
        QVERIFY(!nameMatches(CandidateMatchingMode::normalizedName));
        QVERIFY(!nameMatches(CandidateMatchingMode::sizeTypeOnly));
        QVERIFY(!nameMatches(CandidateMatchingMode::targetNameMatch));
    }

    void sameFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("verified");
        QTest::addColumn<QStringList>("differing");
        QTest::addColumn<QStringList>("mounted");
        QTest::addColumn<SameFileState>("state");
        const QString v = "/Volumes";
        QTest::newRow("verified") << v + "/A/c.mov" << QStringList{v + "/A/c.mov"} << QStringList{}
                                  << QStringList{"a"} << SameFileState::verified;
        QTest::newRow("verified through dot-dot") << v + "/A/x/../c.mov" << QStringList{v + "/A/c.mov"}
                                                  << QStringList{} << QStringList{"a"} << SameFileState::verified;
        QTest::newRow("differs on a mounted volume") << v + "/A/c.mov" << QStringList{} << QStringList{v + "/A/c.mov"}
                                                     << QStringList{"a"} << SameFileState::differs;
        QTest::newRow("differs on an unmounted volume") << v + "/A/c.mov" << QStringList{}
                                                        << QStringList{v + "/A/c.mov"} << QStringList{}
                                                        << SameFileState::differs;
        QTest::newRow("a sibling differs") << v + "/A/c.mov" << QStringList{} << QStringList{v + "/A/c.mov 2"}
                                           << QStringList{"a"} << SameFileState::verifying;
        QTest::newRow("mounted, unchecked") << v + "/A/c.mov" << QStringList{} << QStringList{} << QStringList{"a"}
                                            << SameFileState::verifying;
        QTest::newRow("name case of the volume") << v + "/Media/c.mov" << QStringList{} << QStringList{}
                                                 << QStringList{"media"} << SameFileState::verifying;
        QTest::newRow("unmounted") << v + "/B/c.mov" << QStringList{} << QStringList{} << QStringList{"a"}
                                   << SameFileState::unverifiable;
        QTest::newRow("start-up volume") << "/home/ed/c.mov" << QStringList{} << QStringList{} << QStringList{}
                                         << SameFileState::verifying;
    }
    void sameFile()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, verified);
        QFETCH(QStringList, differing);
        QFETCH(QStringList, mounted);
        QFETCH(SameFileState, state);
        const auto set = [](const QStringList &list) { return QSet<QString>(list.cbegin(), list.cend()); };
        QCOMPARE(sameFileStateAt(standardizedForRows(path), path, set(verified), set(differing), set(mounted)), state);
    }

    void existence()
    {
        QHash<QString, bool> map;
        QCOMPARE(existenceAt(standardizedForRows("/a/b.mov"), map), Existence::unknown);
        map.insert("/a/b.mov", false);
        map.insert("/a/c.mov", true);
        QCOMPARE(existenceAt(standardizedForRows("/a/./b.mov"), map), Existence::missing);
        QCOMPARE(existenceAt(standardizedForRows("/a/x/../c.mov"), map), Existence::exists);
        QCOMPARE(existenceAt(standardizedForRows("/a/b.mov 2"), map), Existence::unknown);
    }

    void enclosingLibrary_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("library"); // empty: none
        QTest::newRow("inside") << "/m/Lib.fcpbundle/Original Media/c.mov" << "/m/Lib.fcpbundle";
        QTest::newRow("upper case") << "/m/LIB.FCPBUNDLE/x.mov" << "/m/LIB.FCPBUNDLE";
        QTest::newRow("the bundle itself") << "/m/Lib.fcpbundle" << "/m/Lib.fcpbundle";
        QTest::newRow("first of two") << "/m/A.fcpbundle/B.fcpbundle/c" << "/m/A.fcpbundle";
        QTest::newRow("a longer extension") << "/m/Lib.fcpbundleX/c.mov" << "";
        QTest::newRow("a sibling folder") << "/m/Lib.fcpbundle 2/c.mov" << "";
        QTest::newRow("outside") << "/m/c.mov" << "";
    }
    void enclosingLibrary()
    {
        QFETCH(QString, path);
        QFETCH(QString, library);
        QCOMPARE(enclosingLibraryURL(path).value_or(QString()), library);
    }

    void causeText_data()
    {
        QTest::addColumn<bool>("original");
        QTest::addColumn<bool>("missingReference");
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("cause"); // key, or empty
        QTest::addColumn<bool>("fallsBack");
        QTest::newRow("healthy") << false << false << int(LinkResolutionState::healthy) << "/Volumes/M/c.mov" << ""
                                 << false;
        QTest::newRow("unmounted") << false << false << int(LinkResolutionState::unmounted) << "/Volumes/M/c.mov"
                                   << "" << false;
        QTest::newRow("missing") << false << false << int(LinkResolutionState::missing) << "/Volumes/M/c.mov"
                                 << "link_status_cause_broken" << false;
        QTest::newRow("a target of another kind") << false << false << int(LinkResolutionState::incompatible)
                                                  << "/Volumes/M/c.m4a" << "link_status_cause_incompatible" << false;
        QTest::newRow("ambiguous") << false << false << int(LinkResolutionState::ambiguous) << "/Volumes/M/c.mov"
                                   << "link_status_cause_ambiguous" << false;
        QTest::newRow("missing reference wins") << false << true << int(LinkResolutionState::missing)
                                                << "/Volumes/M/c.mov" << "link_status_cause_missingref" << false;
        QTest::newRow("empty target") << false << false << int(LinkResolutionState::missing) << ""
                                      << "link_status_cause_broken" << true;
        QTest::newRow("original") << true << true << int(LinkResolutionState::missing) << "/m/Lib.fcpbundle/c.mov"
                                  << "" << false;
    }
    void causeText()
    {
        QFETCH(bool, original);
        QFETCH(bool, missingReference);
        QFETCH(int, resolution);
        QFETCH(QString, target);
        QFETCH(QString, cause);
        QFETCH(bool, fallsBack);
        LinkStatusEntry entry;
        entry.isOriginal = original;
        entry.file.isMissingReference = missingReference;
        entry.file.url = "/m/Lib.fcpbundle/Original Media/c.mov";
        entry.resolutionState = LinkResolutionState(resolution);
        entry.currentTargetPath = target;
        const QString shown = volumePrefixedDisplayPath(fallsBack ? entry.file.url : target);
        const QString expected = cause.isEmpty() ? shown : localized(cause) + " \u00B7 " + shown;
        QCOMPARE(linkCauseText(entry), expected);
    }

    void filterSummary()
    {
        const QString prefix = localized("link_status_active_filter_prefix");
        QCOMPARE(activeFilterSummary({Tab1DisplayState::broken, Tab1DisplayState::healthy}),
                 prefix + localized("link_status_filter_healthy") + " \u00B7 " + localized("link_status_filter_broken")
                     + "  (2/4)");
        QVERIFY(activeFilterSummary({Tab1DisplayState::broken, Tab1DisplayState::offline, Tab1DisplayState::original,
                                     Tab1DisplayState::healthy})
                    .endsWith("  (4/4)"));
    }

    void listPanes_data()
    {
        QTest::addColumn<bool>("inputEmpty");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("entriesEmpty");
        QTest::addColumn<bool>("anyVisible");
        QTest::addColumn<bool>("analyzing");
        QTest::addColumn<bool>("search");
        QTest::addColumn<bool>("placesKnown");
        QTest::addColumn<ListPane>("pane");
        QTest::newRow("no input while loading") << true << true << false << true << true << false << false
                                                << ListPane::emptyPane;
        QTest::newRow("loading with old rows") << false << true << false << true << false << false << true
                                               << ListPane::loading;
        QTest::newRow("loaded, no entries") << false << false << true << false << false << false << true
                                            << ListPane::noSymlinks;
        QTest::newRow("nothing visible, analysing") << false << false << false << false << true << true << true
                                                    << ListPane::loading;
        QTest::newRow("search without hits") << false << false << false << false << false << true << true
                                             << ListPane::searchEmpty;
        QTest::newRow("rows") << false << false << false << true << false << true << true << ListPane::rows;
        QTest::newRow("rows while analysing") << false << false << false << true << true << false << true
                                              << ListPane::rows;
        QTest::newRow("no copies known") << false << false << false << false << false << false << true
                                         << ListPane::emptyPane;
        // The rows of a load that did not look for places: nothing is known
        // of their copies yet.
        QTest::newRow("rows without their places") << false << false << false << false << false << false << false
                                                   << ListPane::loading;
        QTest::newRow("rows without their places, searched") << false << false << false << false << false << true
                                                             << false << ListPane::loading;
        QTest::newRow("nothing loaded yet") << false << false << true << false << false << false << false
                                            << ListPane::loading;
        QTest::newRow("rows shown from an earlier load") << false << false << false << true << false << false << false
                                                         << ListPane::rows;
    }
    void listPanes()
    {
        QFETCH(bool, inputEmpty);
        QFETCH(bool, loading);
        QFETCH(bool, entriesEmpty);
        QFETCH(bool, anyVisible);
        QFETCH(bool, analyzing);
        QFETCH(bool, search);
        QFETCH(bool, placesKnown);
        QFETCH(ListPane, pane);
        QCOMPARE(listPane({inputEmpty, loading, entriesEmpty, anyVisible, analyzing, search, placesKnown}), pane);
    }

    void fixBrokenPanes_data()
    {
        QTest::addColumn<bool>("entriesEmpty");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<bool>("anyVisible");
        QTest::addColumn<bool>("searchActive");
        QTest::addColumn<FixBrokenPane>("pane");
        QTest::newRow("searching") << true << true << false << false << FixBrokenPane::searching;
        QTest::newRow("no broken") << true << false << false << true << FixBrokenPane::noBroken;
        QTest::newRow("search without hits") << false << false << false << true << FixBrokenPane::searchEmpty;
        QTest::newRow("rows while still searching") << false << true << true << false << FixBrokenPane::list;
        QTest::newRow("rows") << false << false << true << true << FixBrokenPane::list;
    }
    void fixBrokenPanes()
    {
        QFETCH(bool, entriesEmpty);
        QFETCH(bool, searching);
        QFETCH(bool, anyVisible);
        QFETCH(bool, searchActive);
        QFETCH(FixBrokenPane, pane);
        QCOMPARE(fixBrokenPane(entriesEmpty, searching, anyVisible, searchActive), pane);
    }

    // Both apply footers: the prepared count, the run, then its outcome,
    // which a reload leaves (the outcome counts stay) and a new choice ends
    // (the model sets them to zero).
    void applyFooterStates_data()
    {
        using Phase = ApplyFooterState::Phase;
        QTest::addColumn<bool>("running");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("completed");
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("pending");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("failure");
        QTest::addColumn<bool>("canExecute");
        QTest::newRow("nothing prepared") << false << 0LL << 0LL << 0 << 0 << 0 << Phase::ready << 0.0 << false
                                          << false << false;
        QTest::newRow("two prepared") << false << 0LL << 0LL << 0 << 0 << 2 << Phase::ready << 0.0 << false << false
                                      << true;
        QTest::newRow("running, a quarter") << true << 1LL << 4LL << 0 << 0 << 4 << Phase::running << 0.25 << false
                                            << false << false;
        QTest::newRow("running with no total") << true << 0LL << 0LL << 0 << 0 << 0 << Phase::running << 0.0
                                               << false << false << false;
        QTest::newRow("running over the last outcome") << true << 1LL << 2LL << 3 << 1 << 2 << Phase::running << 0.5
                                                       << false << false << false;
        QTest::newRow("all repaired") << false << 0LL << 0LL << 2 << 0 << 0 << Phase::finished << 0.0 << true
                                      << false << false;
        QTest::newRow("all failed") << false << 0LL << 0LL << 0 << 2 << 0 << Phase::finished << 0.0 << false << true
                                    << false;
        QTest::newRow("both outcomes") << false << 0LL << 0LL << 1 << 1 << 0 << Phase::finished << 0.0 << true << true
                                       << false;
        // The reload after the run offers new changes: the outcome still shows.
        QTest::newRow("outcome with new changes offered") << false << 0LL << 0LL << 2 << 0 << 3 << Phase::finished
                                                          << 0.0 << true << false << false;
    }
    void applyFooterStates()
    {
        QFETCH(bool, running);
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(int, completed);
        QFETCH(int, failed);
        QFETCH(int, pending);
        QFETCH(ApplyFooterState::Phase, phase);
        QFETCH(double, progress);
        QFETCH(bool, success);
        QFETCH(bool, failure);
        QFETCH(bool, canExecute);
        const ApplyFooterState state = ApplyFooterState::of({running, {done, total}, completed, failed, pending});
        QCOMPARE(state.phase, phase);
        QCOMPARE(state.progress, progress);
        QCOMPARE(state.showsSuccess, success);
        QCOMPARE(state.showsFailure, failure);
        QCOMPARE(state.canExecute, canExecute);
    }

    void linkStatusPanes_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("noInput");
        QTest::addColumn<bool>("entriesEmpty");
        QTest::addColumn<bool>("displayedEmpty");
        QTest::addColumn<LinkStatusContent>("content");
        QTest::newRow("loading") << true << false << false << false << LinkStatusContent::loading;
        QTest::newRow("loading without input") << true << true << true << true << LinkStatusContent::noLinks;
        QTest::newRow("no links") << false << false << true << true << LinkStatusContent::noLinks;
        // A search that matches nothing leaves the library's links in place.
        QTest::newRow("search without hits") << false << false << false << true << LinkStatusContent::noResults;
        QTest::newRow("list") << false << false << false << false << LinkStatusContent::list;
    }
    void linkStatusPanes()
    {
        QFETCH(bool, loading);
        QFETCH(bool, noInput);
        QFETCH(bool, entriesEmpty);
        QFETCH(bool, displayedEmpty);
        QFETCH(LinkStatusContent, content);
        QCOMPARE(linkStatusContent({loading, noInput, entriesEmpty, displayedEmpty}), content);
    }

    void barInterpolation_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<int>("fromL");
        QTest::addColumn<int>("toL");
        QTest::addColumn<int>("fromA");
        QTest::addColumn<int>("toA");
        QTest::addColumn<double>("leaving");
        QTest::addColumn<double>("arriving");
        QTest::addColumn<double>("seconds");
        QTest::newRow("only arriving, halfway") << 0.5 << 3 << 3 << 0 << 10 << 3.0 << 5.0 << 0.28;
        QTest::newRow("only leaving, quarter") << 0.25 << 0 << 8 << 2 << 2 << 2.0 << 2.0 << 0.28;
        QTest::newRow("both growing, first half") << 0.25 << 0 << 8 << 0 << 10 << 4.0 << 0.0 << 0.56;
        QTest::newRow("both growing, second half") << 0.75 << 0 << 8 << 0 << 10 << 8.0 << 5.0 << 0.56;
        QTest::newRow("both shrinking, first half") << 0.25 << 8 << 0 << 10 << 0 << 8.0 << 5.0 << 0.56;
        QTest::newRow("both shrinking, second half") << 0.75 << 8 << 0 << 10 << 0 << 4.0 << 0.0 << 0.56;
        QTest::newRow("at the turn") << 0.5 << 0 << 8 << 0 << 10 << 8.0 << 0.0 << 0.56;
        QTest::newRow("beyond the end") << 1.7 << 0 << 8 << 0 << 10 << 8.0 << 10.0 << 0.56;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << 2 << 6 << 1 << 1 << 2.0 << 1.0 << 0.28;
    }
    void barInterpolation()
    {
        QFETCH(double, t);
        QFETCH(int, fromL);
        QFETCH(int, toL);
        QFETCH(int, fromA);
        QFETCH(int, toA);
        QFETCH(double, leaving);
        QFETCH(double, arriving);
        QFETCH(double, seconds);
        const BarPosition at = interpolateBar(t, fromL, toL, fromA, toA);
        QCOMPARE(at.leaving, leaving);
        QCOMPARE(at.arriving, arriving);
        QCOMPARE(barAnimationSeconds(fromL, toL, fromA, toA, 0.28), seconds);
    }

    void distributionRows()
    {
        const QList<VolumeDistributionItem> items{item("lib", 4, 0, 0, 0), item("A", 0, 3, 1, 0),
                                                  item("B", 0, 2, 0, 0, 5), item("C", 0, 6, 0, 0, 0, true),
                                                  item("D", 0, 0, 0, 2)};
        const QSet<Tab1DisplayState> brokenSide{Tab1DisplayState::offline, Tab1DisplayState::broken};
        // Without a filter nothing is hidden, hideEmptyRows or not.
        QCOMPARE(visibleDistributionItems(items, {}, true).size(), 5);
        QCOMPARE(visibleDistributionItems(items, brokenSide, false).size(), 5);
        QStringList labels;
        for (const VolumeDistributionItem &visible : visibleDistributionItems(items, brokenSide, true))
            labels.append(visible.label);
        QCOMPARE(labels, (QStringList{"A", "B", "C", "D"}));
        const QList<VolumeDistributionItem> visible = visibleDistributionItems(items, brokenSide, true);
        QCOMPARE(distributionDenominator(visible, brokenSide, 0), qint64(5)); // B: 0 + 5 arriving
        QCOMPARE(distributionDenominator(visible, {}, 0), qint64(7));         // B: 2 + 5
        QCOMPARE(distributionDenominator(visible, {}, 3), qint64(3));
        QCOMPARE(distributionDenominator({}, {}, 0), qint64(1));
        QCOMPARE(shownDistributionTotal(visible, brokenSide, 99), qint64(3));
        QCOMPARE(shownDistributionTotal(visible, {}, 99), qint64(99));
        const QList<BarSegment> segments = barSegments(items[1], brokenSide);
        QCOMPARE(segments.size(), 2);
        QCOMPARE(segments[0].state, Tab1DisplayState::offline);
        QCOMPARE(segments[1].count, qint64(0)); // a status with 0 keeps its pair
    }

    void execute_data()
    {
        QTest::addColumn<RelinkMode>("mode");
        QTest::addColumn<int>("originals");
        QTest::addColumn<int>("links");
        QTest::addColumn<NASDeletePolicy>("policy");
        QTest::addColumn<bool>("nonLocal");
        QTest::addColumn<bool>("askExternalize");
        QTest::addColumn<bool>("askMediaChange");
        QTest::addColumn<int>("renames");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("button");
        // Expected:
        QTest::addColumn<int>("alert"); // -1: none, else AlertSpec::Kind
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<bool>("run");
        QTest::addColumn<bool>("approval");
        QTest::addColumn<bool>("clearExternalize");
        QTest::addColumn<bool>("clearMediaChange");
        const QStringList extButtons{localized("cancel"), localized("externalize_confirm_button")};
        const QStringList nasButtons{localized("cancel"), localized("nas_externalize_confirm_proceed")};
        const QStringList mcButtons{localized("link_status_execute"), localized("cancel")};
        using K = AlertSpec::Kind;
        const auto ext = RelinkMode::externalize;
        const auto mc = RelinkMode::mediaChange;
        const auto ask = NASDeletePolicy::askEachTime;
        QTest::newRow("local, ask, confirmed") << ext << 2 << 0 << ask << false << true << true << 0 << false << 1
                                               << int(K::externalizeConfirm) << extButtons << 0 << true << false
                                               << false << false;
        QTest::newRow("local, ask, ticked, confirmed") << ext << 2 << 0 << ask << false << true << true << 0 << true
                                                       << 1 << int(K::externalizeConfirm) << extButtons << 0 << true
                                                       << false << true << false;
        QTest::newRow("local, ticked, cancelled") << ext << 2 << 0 << ask << false << true << true << 0 << true << 0
                                                  << int(K::externalizeConfirm) << extButtons << 0 << false << false
                                                  << false << false;
        QTest::newRow("local, no ask") << ext << 2 << 0 << ask << false << false << true << 0 << false << -1 << -1
                                       << QStringList{} << 0 << true << false << false << false;
        QTest::newRow("network, ask each time, proceed") << ext << 1 << 0 << ask << true << false << true << 0 << false
                                                         << 1 << int(K::networkConfirm) << nasButtons << 0 << true
                                                         << true << false << false;
        QTest::newRow("network, ask each time, cancel") << ext << 1 << 0 << ask << true << true << true << 0 << true
                                                        << 0 << int(K::networkConfirm) << nasButtons << 0 << false
                                                        << false << false << false;
        QTest::newRow("network, never delete") << ext << 1 << 0 << NASDeletePolicy::neverDelete << true << true
                                               << true << 0 << false << 0 << int(K::networkBlocked)
                                               << QStringList{localized("ok")} << 0 << false << false << false
                                               << false;
        QTest::newRow("network, auto permanent") << ext << 1 << 0 << NASDeletePolicy::autoPermanent << true << true
                                                 << true << 0 << false << -1 << -1 << QStringList{} << 0 << true
                                                 << true << false << false;
        QTest::newRow("media change, ask, confirmed") << mc << 0 << 3 << ask << false << true << true << 0 << false
                                                      << 0 << int(K::mediaChangeConfirm) << mcButtons << 0 << true
                                                      << false << false << false;
        QTest::newRow("media change, ticked, confirmed") << mc << 0 << 3 << ask << false << true << true << 2 << true
                                                         << 0 << int(K::mediaChangeConfirm) << mcButtons << 0 << true
                                                         << false << false << true;
        QTest::newRow("media change, ticked, cancelled") << mc << 0 << 3 << ask << false << true << true << 0 << true
                                                         << 1 << int(K::mediaChangeConfirm) << mcButtons << 0 << false
                                                         << false << false << false;
        QTest::newRow("media change, no ask") << mc << 0 << 3 << ask << true << true << false << 0 << false << -1
                                              << -1 << QStringList{} << 0 << true << false << false << false;
        QTest::newRow("media change, a network original elsewhere") << mc << 0 << 1 << NASDeletePolicy::neverDelete
                                                                    << true << true << true << 0 << false << 0
                                                                    << int(K::mediaChangeConfirm) << mcButtons << 0
                                                                    << true << false << false << false;
    }
    void execute()
    {
        QFETCH(int, originals);
        QFETCH(int, links);
        QFETCH(NASDeletePolicy, policy);
        QFETCH(bool, nonLocal);
        QFETCH(bool, askExternalize);
        QFETCH(bool, askMediaChange);
        QFETCH(int, renames);
        QFETCH(bool, ticked);
        QFETCH(int, button);
        QFETCH(int, alert);
        QFETCH(QStringList, buttons);
        QFETCH(int, defaultButton);
        QFETCH(bool, run);
        QFETCH(bool, approval);
        QFETCH(bool, clearExternalize);
        QFETCH(bool, clearMediaChange);
        ScriptedAlerts alerts;
        alerts.answer = {button, ticked};
        std::optional<ExecuteDecision> decided;
        decideExecute({{originals, links, renames}, nonLocal, policy, askExternalize, askMediaChange}, alerts,
                      [&decided](const ExecuteDecision &given) { decided = given; });
        QVERIFY(decided);
        const ExecuteDecision decision = *decided;
        QCOMPARE(alerts.shown.size(), alert < 0 ? 0 : 1);
        if (alert >= 0) {
            const AlertSpec &spec = alerts.shown.first();
            QCOMPARE(int(spec.kind), alert);
            QCOMPARE(spec.buttons, buttons);
            QCOMPARE(spec.defaultButton, defaultButton);
            QCOMPARE(spec.checkBox.has_value(),
                     spec.kind == AlertSpec::Kind::externalizeConfirm || spec.kind == AlertSpec::Kind::mediaChangeConfirm);
            const QString notice = localized("media_change_rename_notice %lld").replace("%lld", QString::number(renames));
            QCOMPARE(spec.message.endsWith("\n\n" + notice), renames > 0 && spec.kind != AlertSpec::Kind::networkBlocked);
        }
        QCOMPARE(decision.run, run);
        QCOMPARE(decision.approval, approval);
        QCOMPARE(decision.clearAskBeforeExternalize, clearExternalize);
        QCOMPARE(decision.clearAskBeforeMediaChange, clearMediaChange);
    }

    void executeCountsFollowTheSearch()
    {
        const QList<LinkStatusEntry> rows{
            row("clip.mov", true, 1, -1),
            row("Clip 2.mov", true, 0, -1, {CandidateMatchingMode::normalizedName}),
            row("other.mov", true, 0, -1),
            row("clip link.mov", false, 1, 0, {CandidateMatchingMode::exactName, CandidateMatchingMode::sizeTypeOnly}),
            row("clip same.mov", false, 0, 0),
            row("clip target.mov", false, 1, 0,
                {CandidateMatchingMode::exactName, CandidateMatchingMode::targetNameMatch}),
        };
        const ExecuteCounts externalize = executeCounts(rows, "  CLIP\t", RelinkMode::externalize);
        QCOMPARE(externalize.originals, 2);
        QCOMPARE(externalize.links, 0);
        QCOMPARE(externalize.renames, 1);
        const ExecuteCounts media = executeCounts(rows, "clip", RelinkMode::mediaChange);
        QCOMPARE(media.originals, 0);
        QCOMPARE(media.links, 2);
        QCOMPARE(media.renames, 1);
        QCOMPARE(executeCounts(rows, "   ", RelinkMode::externalize).originals, 3);
    }

    // A link whose every location was dropped chose nothing; its neighbour,
    // whose current target was dropped while a copy remains, has the copy
    // chosen and is a change.
    void aLinkWithNoLocationLeftIsNoChange()
    {
        LinkStatusEntry gone = row("gone.mov", false, 0, -1, {});
        LinkStatusEntry copyLeft = row("moved.mov", false, 0, -1, {CandidateMatchingMode::exactName});
        LinkStatusEntry original = row("inside.mov", true, -1, -1, {});
        QVERIFY(!isChanged(gone));
        QVERIFY(isChanged(copyLeft));
        QVERIFY(!isChanged(original));
        const ExecuteCounts counts = executeCounts({gone, copyLeft, original}, {}, RelinkMode::mediaChange);
        QCOMPARE(counts.links, 1);
    }

    void fixBrokenConfirmation_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("ask");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("alert");
        QTest::addColumn<bool>("run");
        QTest::addColumn<bool>("clear");
        QTest::newRow("ask, execute") << 3 << true << 0 << false << true << true << false;
        QTest::newRow("ask, ticked, execute") << 3 << true << 0 << true << true << true << true;
        QTest::newRow("ask, ticked, cancel") << 3 << true << 1 << true << true << false << false;
        QTest::newRow("no ask") << 3 << false << -1 << false << false << true << false;
        QTest::newRow("nothing chosen") << 0 << true << -1 << false << false << true << false;
    }
    void fixBrokenConfirmation()
    {
        QFETCH(int, count);
        QFETCH(bool, ask);
        QFETCH(int, button);
        QFETCH(bool, ticked);
        QFETCH(bool, alert);
        QFETCH(bool, run);
        QFETCH(bool, clear);
        ScriptedAlerts alerts;
        alerts.answer = {button, ticked};
        std::optional<FixBrokenDecision> decided;
        decideFixBroken(count, ask, alerts, [&decided](const FixBrokenDecision &given) { decided = given; });
        QVERIFY(decided);
        const FixBrokenDecision decision = *decided;
        QCOMPARE(alerts.shown.isEmpty(), !alert);
        if (alert) {
            QCOMPARE(alerts.shown.first().buttons,
                     (QStringList{localized("auto_relink_execute"), localized("cancel")}));
            QCOMPARE(alerts.shown.first().defaultButton, 0);
            QCOMPARE(alerts.shown.first().escapeButton, 1);
            QVERIFY(alerts.shown.first().title.contains(QString::number(count)));
        }
        QCOMPARE(decision.run, run);
        QCOMPARE(decision.clearAskBefore, clear);
    }

private:
    FakeVolumeInfo m_volumes;
};

QTEST_GUILESS_MAIN(TestRules)
#include "tst_rules.moc"
