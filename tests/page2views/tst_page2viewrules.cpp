// The decisions of page 2's views that need no screen: the layout
// arithmetic, the root row's states, the highlight, the offline volume's
// name, the file row's size, the size texts, the card order and the
// analysis panel's state and figures, and its last-analysed date.

#include "core/Localizable.h"
#include "model/FileSizeFormat.h"
#include "pages/mediafolders/views/FolderAnalysisResultView.h"
#include "pages/mediafolders/views/Page2ViewRules.h"

#include <QTest>

using namespace rc;

namespace {

MediaFolder folderAt(const QString &path)
{
    MediaFolder folder;
    folder.id = QUuid::createUuid();
    folder.resolvedURL = path;
    folder.lastKnownPath = path;
    folder.isAccessible = true;
    folder.isFullyLoaded = true;
    folder.loadingProgress = 1;
    folder.loadState = FolderLoadState::complete;
    return folder;
}

MatchedFile matched(const QString &name, MediaKind kind)
{
    MatchedFile file;
    file.id = QUuid::createUuid();
    file.fileName = name;
    file.filePath = QStringLiteral("/Volumes/M/") + name;
    file.mediaType = kind;
    return file;
}

} // namespace

class Page2ViewRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void storedRatiosAreNotRewritten();
    void rootRowStates_data();
    void rootRowStates();
    void everyStageReadsInTheLanguage_data();
    void everyStageReadsInTheLanguage();
    void highlight_data();
    void highlight();
    void offlineVolumeName_data();
    void offlineVolumeName();
    void fileRowSize_data();
    void fileRowSize();
    void sizeTexts_data();
    void sizeTexts();
    void cardOrder();
    void panelState_data();
    void panelState();
    void lastAnalyzedFollowsTheLocale_data();
    void lastAnalyzedFollowsTheLocale();
    void figures_data();
    void figures();
};

void Page2ViewRulesTest::layout_data()
{
    QTest::addColumn<double>("rightWidth");
    QTest::addColumn<double>("playerHeightRatio");
    QTest::addColumn<double>("viewerInfoRatio");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<std::optional<double>>("aspect");
    QTest::addColumn<bool>("narrow");
    QTest::addColumn<double>("playerWidth");
    QTest::addColumn<double>("previewHeight");
    QTest::addColumn<double>("analysisHeight");
    QTest::addColumn<std::optional<double>>("snap");

    // Right pane height 612: H0 = 600, H1 = 594.
    const std::optional<double> none;
    QTest::newRow("545 wide: the player alone across the pane")
        << 545.0 << 0.45 << 0.78 << false << none << true << 545.0 << 594 * 0.45 << 594 * 0.55
        << std::optional<double>(std::clamp(545.0 / (16.0 / 9.0) / 594, 0.2, 0.7));
    QTest::newRow("546 wide: player, divider and panel (Wp 540)")
        << 546.0 << 0.45 << 0.78 << false << none << false << 540 * 0.78 << 594 * 0.45 << 594 * 0.55
        << std::optional<double>(std::clamp(540 * 0.78 / (16.0 / 9.0) / 594, 0.2, 0.7));
    QTest::newRow("ratio 0.1 lays out at 0.2, viewer 0.3 at 0.45")
        << 800.0 << 0.1 << 0.3 << false << std::optional<double>(1.0) << false << 794 * 0.45 << 594 * 0.2
        << 594 * 0.8 << std::optional<double>(0.6017);
    QTest::newRow("ratio 0.9 lays out at 0.7, viewer 0.9 at 0.82")
        << 800.0 << 0.9 << 0.9 << false << std::optional<double>(16.0 / 9.0) << false << 794 * 0.82 << 594 * 0.7
        << 594 * 0.3 << std::optional<double>(0.6166);
    QTest::newRow("hidden preview: the panel takes H - 12, no snap")
        << 800.0 << 0.45 << 0.78 << true << none << false << 794 * 0.78 << 0.0 << 600.0 << none;
    QTest::newRow("aspect 0: no snap point") << 800.0 << 0.45 << 0.78 << false << std::optional<double>(0.0) << false
                                             << 794 * 0.78 << 594 * 0.45 << 594 * 0.55 << none;
    QTest::newRow("a tall picture snaps no higher than 0.7")
        << 800.0 << 0.45 << 0.78 << false << std::optional<double>(0.5) << false << 794 * 0.78 << 594 * 0.45
        << 594 * 0.55 << std::optional<double>(0.7);
}

void Page2ViewRulesTest::layout()
{
    QFETCH(double, rightWidth);
    QFETCH(double, playerHeightRatio);
    QFETCH(double, viewerInfoRatio);
    QFETCH(bool, hidden);
    QFETCH(std::optional<double>, aspect);
    Page2LayoutInput input;
    // A page whose right pane gets exactly `rightWidth` at the ratio 0.5.
    input.page2HorizontalRatio = 0.5;
    input.pageWidth = rightWidth * 2 + kPage2SplitAllowance;
    input.rightPaneHeight = 612;
    input.playerHeightRatio = playerHeightRatio;
    input.viewerInfoRatio = viewerInfoRatio;
    input.isPreviewHidden = hidden;
    input.mediaAspect = aspect;
    const Page2Layout out = page2Layout(input);
    QCOMPARE(out.rightWidth, rightWidth);
    QTEST(out.narrow, "narrow");
    QTEST(out.playerWidth, "playerWidth");
    QTEST(out.previewHeight, "previewHeight");
    QTEST(out.analysisHeight, "analysisHeight");
    QFETCH(std::optional<double>, snap);
    QCOMPARE(out.snapRatio.has_value(), snap.has_value());
    if (snap)
        QVERIFY2(std::abs(*out.snapRatio - *snap) < 1e-3, qPrintable(QString::number(*out.snapRatio)));
    if (!out.narrow)
        QCOMPARE(out.infoWidth, (rightWidth - 6) - out.playerWidth);
}

void Page2ViewRulesTest::storedRatiosAreNotRewritten()
{
    // The page split's limits clamp drags only: a stored ratio outside them
    // gives its own widths.
    Page2LayoutInput input;
    input.pageWidth = 1018;
    input.rightPaneHeight = 600;
    input.page2HorizontalRatio = 0.8;
    const Page2Layout out = page2Layout(input);
    QCOMPARE(out.innerWidth, 1000.0);
    QCOMPARE(out.leftWidth, 800.0);
    QCOMPARE(out.rightWidth, 200.0);
    QCOMPARE(clampedRatio(0.2, 0.2, 0.7), 0.2);
    QCOMPARE(clampedRatio(0.7000001, 0.2, 0.7), 0.7);
    QCOMPARE(clampedRatio(std::nan(""), 0.2, 0.7), 0.2);
}

void Page2ViewRulesTest::rootRowStates_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<bool>("selectable");
    QTest::addColumn<bool>("progress");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("stage");

    const int none = int(RootProgressKind::none);
    QTest::newRow("online") << "online" << true << true << false << none << "";
    QTest::newRow("offline: selectable, refresh inert") << "offline" << false << true << false << none << "";
    QTest::newRow("offline and not loaded: no progress block")
        << "offline loading" << false << false << false << none << "";
    QTest::newRow("inaccessible: neither") << "inaccessible" << false << false << false << none << "";
    QTest::newRow("loading at 0.94: still analysing media")
        << "loading 0.94" << false << false << true << int(RootProgressKind::loading) << "미디어 분석 중";
    QTest::newRow("loading just above 0.94: saving results")
        << "loading 0.9401" << false << false << true << int(RootProgressKind::loading) << "결과 저장 중";
    QTest::newRow("registered") << "registered" << false << false << true << int(RootProgressKind::loading)
                                << "준비 중";
    QTest::newRow("complete but not loaded") << "complete" << false << false << true
                                             << int(RootProgressKind::loading) << "결과 저장 중";
    QTest::newRow("failed: no stage words") << "failed" << false << false << true << int(RootProgressKind::loading)
                                            << "";
    QTest::newRow("restoring") << "restoring" << false << false << true << int(RootProgressKind::restoring) << "";
    QTest::newRow("analysing this folder") << "analysing" << false << false << true
                                           << int(RootProgressKind::analysing) << "";
    QTest::newRow("selected while the page is idle") << "selected idle" << true << true << false << none << "";
    QTest::newRow("updating: interactive but not selectable") << "updating" << true << false << false << none << "";
}

void Page2ViewRulesTest::rootRowStates()
{
    QFETCH(QString, situation);
    MediaFolder folder = folderAt(QStringLiteral("/Volumes/A/Foo"));
    RootRowInput input{&folder};
    if (situation.startsWith(u"offline")) {
        folder.isOffline = true;
        folder.isAccessible = false;
        folder.isFullyLoaded = situation == u"offline";
    } else if (situation == u"inaccessible") {
        folder.isAccessible = false;
    } else if (situation.startsWith(u"loading")) {
        folder.isFullyLoaded = false;
        folder.loadState = FolderLoadState::enriching;
        folder.loadingProgress = situation.section(u' ', 1).toDouble();
    } else if (situation == u"registered" || situation == u"complete" || situation == u"failed") {
        folder.isFullyLoaded = false;
        folder.loadState = situation == u"registered" ? FolderLoadState::registered
            : situation == u"complete"               ? FolderLoadState::complete
                                                     : FolderLoadState::failed;
    } else if (situation == u"restoring") {
        input.isRestoring = true;
    } else if (situation == u"analysing") {
        input.isAnalyzing = true;
        input.analyzingFolderURL = folder.resolvedURL;
    } else if (situation == u"selected idle") {
        input.analyzingFolderURL = folder.resolvedURL;
    } else if (situation == u"updating") {
        input.isUpdating = true;
    }
    const RootRowState state = rootRowState(input);
    QTEST(state.canInteract, "interactive");
    QTEST(state.canSelect, "selectable");
    QTEST(state.showsProgress, "progress");
    QTEST(int(state.progress), "kind");
    if (state.progress == RootProgressKind::loading)
        QTEST(stageText(folder.loadState, folder.loadingProgress).value_or(QString()), "stage");
}

// Every stage's words read in the interface's language: the English
// interface never shows the Korean words of the stage.
void Page2ViewRulesTest::everyStageReadsInTheLanguage_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<double>("progress");
    QTest::newRow("registered") << int(FolderLoadState::registered) << 0.0;
    QTest::newRow("indexing") << int(FolderLoadState::indexing) << 0.1;
    QTest::newRow("usable") << int(FolderLoadState::usable) << 0.5;
    QTest::newRow("enriching") << int(FolderLoadState::enriching) << 0.5;
    QTest::newRow("enriching, last part") << int(FolderLoadState::enriching) << 0.95;
    QTest::newRow("complete") << int(FolderLoadState::complete) << 1.0;
}
void Page2ViewRulesTest::everyStageReadsInTheLanguage()
{
    QFETCH(int, state);
    QFETCH(double, progress);
    const std::optional<QString> stage = stageText(FolderLoadState(state), progress);
    QVERIFY(stage);
    const QString english = localized(*stage, QLocale::English);
    QVERIFY2(english != *stage, qPrintable(*stage));
    for (const QChar c : english)
        QVERIFY2(c.unicode() < 0x1100, qPrintable(english));
    QCOMPARE(localized(*stage, QLocale::Korean), *stage);
    setLocalizationLanguage(QLocale::English);
    QCOMPARE(shownStageText(FolderLoadState(state), progress), std::optional<QString>(english));
}

void Page2ViewRulesTest::highlight_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<bool>("highlighted");
    QTest::newRow("the folder itself") << "/Volumes/A/Foo" << true;
    QTest::newRow("a folder inside") << "/Volumes/A/Foo/x" << true;
    QTest::newRow("a sibling sharing the prefix") << "/Volumes/A/Foo2" << false;
    QTest::newRow("a sibling with a blank") << "/Volumes/A/Foo 2/x" << false;
    QTest::newRow("another case") << "/Volumes/A/foo/x" << false;
    QTest::newRow("the parent") << "/Volumes/A" << false;
}

void Page2ViewRulesTest::highlight()
{
    QFETCH(QString, selected);
    QTEST(isFolderHighlighted(QStringLiteral("/Volumes/A/Foo"), selected), "highlighted");
    QVERIFY(!isFolderHighlighted(std::nullopt, selected));
    QVERIFY(!isFolderHighlighted(QStringLiteral("/Volumes/A/Foo"), std::nullopt));
}

void Page2ViewRulesTest::offlineVolumeName_data()
{
    QTest::addColumn<std::optional<QString>>("lastKnownName");
    QTest::addColumn<std::optional<QString>>("resolved");
    QTest::addColumn<std::optional<QString>>("lastKnownPath");
    QTest::addColumn<std::optional<QString>>("name");
    const std::optional<QString> none;
    QTest::newRow("last known name wins") << std::optional<QString>(u"Drive"_qs)
                                          << std::optional<QString>(u"/Volumes/Media/Clips"_qs) << none
                                          << std::optional<QString>(u"Drive"_qs);
    QTest::newRow("from the volumes path") << none << std::optional<QString>(u"/Volumes/Media/Clips"_qs) << none
                                           << std::optional<QString>(u"Media"_qs);
    QTest::newRow("from the last known path") << none << none << std::optional<QString>(u"/Volumes/Media"_qs)
                                              << std::optional<QString>(u"Media"_qs);
    QTest::newRow("the internal disk has no name") << none << std::optional<QString>(u"/Users/a/Clips"_qs) << none
                                                   << none;
    QTest::newRow("the volumes folder alone") << none << std::optional<QString>(u"/Volumes"_qs) << none << none;
    QTest::newRow("Volumes further down does not count")
        << none << std::optional<QString>(u"/data/Volumes/Media"_qs) << none << none;
}

void Page2ViewRulesTest::offlineVolumeName()
{
    QFETCH(std::optional<QString>, lastKnownName);
    QFETCH(std::optional<QString>, resolved);
    QFETCH(std::optional<QString>, lastKnownPath);
    MediaFolder folder;
    folder.lastKnownVolumeName = lastKnownName;
    folder.resolvedURL = resolved;
    folder.lastKnownPath = lastKnownPath;
    QTEST(rc::offlineVolumeName(folder), "name");
}

void Page2ViewRulesTest::fileRowSize_data()
{
    QTest::addColumn<std::optional<qint64>>("observed");
    QTest::addColumn<qint64>("recorded");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    using Kind = FileSizeDisplay::Kind;
    const std::optional<qint64> none;
    QTest::newRow("unreadable") << std::optional<qint64>(-1) << qint64(1234567) << false << int(Kind::unreadable)
                                << "--";
    QTest::newRow("a loaded size wins over the record")
        << std::optional<qint64>(2000) << qint64(1234567) << false << int(Kind::loaded) << formatFileSize(2000, ByteUnit::GB);
    QTest::newRow("a loaded 0 is a size") << std::optional<qint64>(0) << qint64(0) << false << int(Kind::loaded)
                                          << formatFileSize(0, ByteUnit::GB);
    QTest::newRow("the record's size") << none << qint64(1234567) << true << int(Kind::recorded)
                                       << formatFileSize(1234567, ByteUnit::GB);
    QTest::newRow("loading") << none << qint64(0) << true << int(Kind::spinner) << "";
    QTest::newRow("nothing") << none << qint64(-5) << false << int(Kind::none) << "-";
}

void Page2ViewRulesTest::fileRowSize()
{
    QFETCH(std::optional<qint64>, observed);
    QFETCH(qint64, recorded);
    QFETCH(bool, loading);
    const FileSizeDisplay display = fileRowSizeDisplay(observed, recorded, loading);
    QTEST(int(display.kind), "kind");
    QTEST(display.text, "text");
}

void Page2ViewRulesTest::sizeTexts_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("total");
    QTest::newRow("bytes") << qint64(999) << "999 bytes" << "999 bytes";
    QTest::newRow("kilobytes") << qint64(1500) << "2 KB" << "2 KB";
    QTest::newRow("megabytes") << qint64(1234567) << "1.2 MB" << "1.2 MB";
    QTest::newRow("gigabytes") << qint64(2'500'000'000) << "2.5 GB" << "2.5 GB";
    QTest::newRow("a terabyte stays in GB on a row") << qint64(1'500'000'000'000) << "1,500 GB" << "1.5 TB";
    QTest::newRow("just below a terabyte") << qint64(999'990'000'000) << "999.99 GB" << "999.99 GB";
}

void Page2ViewRulesTest::sizeTexts()
{
    QFETCH(qint64, bytes);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QTEST(formatFileSize(bytes, ByteUnit::GB, english), "row");
    QTEST(formatFileSize(bytes, ByteUnit::EB, english), "total");
    // The adjustments of other formatters' texts.
    QCOMPARE(adjustedByteCountText(QStringLiteral("512바이트")), QStringLiteral("512 Byte"));
    QCOMPARE(adjustedByteCountText(QStringLiteral("1.2GB")), QStringLiteral("1.2 GB"));
    QCOMPARE(adjustedByteCountText(QStringLiteral("1.2 GB")), QStringLiteral("1.2 GB"));
}

void Page2ViewRulesTest::cardOrder()
{
    const QList<MatchedFile> sorted = sortedMatchedFiles(
        {matched(u"b"_qs, MediaKind::audio), matched(u"a"_qs, MediaKind::image), matched(u"c"_qs, MediaKind::video),
         matched(u"B"_qs, MediaKind::video), matched(u"clip 10"_qs, MediaKind::image),
         matched(u"clip 2"_qs, MediaKind::image)});
    QStringList names;
    for (const MatchedFile &file : sorted)
        names.append(file.fileName);
    QCOMPARE(names, (QStringList{u"B"_qs, u"c"_qs, u"b"_qs, u"a"_qs, u"clip 2"_qs, u"clip 10"_qs}));
}

void Page2ViewRulesTest::panelState_data()
{
    QTest::addColumn<bool>("folderMissing");
    QTest::addColumn<bool>("fileMissing");
    QTest::addColumn<bool>("analysing");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("dated");
    QTest::addColumn<int>("state");
    QTest::newRow("both missing: the folder's") << true << true << true << qint64(3) << true << true
                                                << int(AnalysisPanelState::folderMissing);
    QTest::newRow("file missing while analysing") << false << true << true << qint64(3) << true << true
                                                  << int(AnalysisPanelState::fileMissing);
    QTest::newRow("analysing") << false << false << true << qint64(3) << true << true
                               << int(AnalysisPanelState::analysing);
    QTest::newRow("a result without a name") << false << false << false << qint64(3) << false << false
                                             << int(AnalysisPanelState::result);
    QTest::newRow("nothing selected") << false << false << false << qint64(0) << false << true
                                      << int(AnalysisPanelState::nothingSelected);
    QTest::newRow("not analysed") << false << false << false << qint64(0) << true << false
                                  << int(AnalysisPanelState::notAnalysed);
    QTest::newRow("no media") << false << false << false << qint64(0) << true << true
                              << int(AnalysisPanelState::noMedia);
}

void Page2ViewRulesTest::panelState()
{
    QFETCH(bool, folderMissing);
    QFETCH(bool, fileMissing);
    QFETCH(bool, analysing);
    QFETCH(qint64, total);
    QFETCH(bool, named);
    QFETCH(bool, dated);
    QTEST(int(analysisPanelState({folderMissing, fileMissing, analysing, total, named, dated})), "state");
}

void Page2ViewRulesTest::figures_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("used");
    QTest::addColumn<qint64>("reusable");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<qint64>("unused");
    QTest::newRow("some of each") << qint64(10) << qint64(3) << qint64(2) << qint64(5) << qint64(5);
    QTest::newRow("used and reusable past the total") << qint64(4) << qint64(3) << qint64(3) << qint64(4) << qint64(0);
    QTest::newRow("exactly the total") << qint64(6) << qint64(6) << qint64(0) << qint64(6) << qint64(0);
    QTest::newRow("empty") << qint64(0) << qint64(0) << qint64(0) << qint64(0) << qint64(0);
}

void Page2ViewRulesTest::figures()
{
    FolderAnalysisResult result;
    QFETCH(qint64, total);
    QFETCH(qint64, used);
    QFETCH(qint64, reusable);
    result.totalFiles = total;
    result.usedFiles = used;
    result.reusableFiles = reusable;
    const SummaryFigures figures = summaryFigures(result);
    QCOMPARE(figures.total, total);
    QCOMPARE(figures.linked, used);
    QTEST(figures.available, "available");
    QTEST(figures.unused, "unused");
}

// The last-analysed line writes its date as page 1 writes its dates, in the
// locale's short form, not in a pattern of its own.
void Page2ViewRulesTest::lastAnalyzedFollowsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("en_US") << "en_US" << "Last analyzed 12/19/26 4:58 PM";
    QTest::newRow("de_DE") << "de_DE" << "Last analyzed 19.12.26 16:58";
}

void Page2ViewRulesTest::lastAnalyzedFollowsTheLocale()
{
    QFETCH(QString, locale);
    setLocalizationLanguage(QLocale::English);
    QLocale::setDefault(QLocale(locale));
    const QDateTime when(QDate(2026, 12, 19), QTime(16, 58), Qt::LocalTime);
    const QString shown = lastAnalyzedText(when.toUTC());
    QLocale::setDefault(QLocale::c());
    setLocalizationLanguage(std::nullopt);
    QTEST(shown, "expected");
}

QTEST_GUILESS_MAIN(Page2ViewRulesTest)
#include "tst_page2viewrules.moc"
