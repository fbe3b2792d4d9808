// The plain rules of page 1's rows and windows: stage texts, row buttons,
// the click rule, the drive choice, the manage-media keys and completion,
// the add-library filter.

#include "pages/libraries/views/AddLibraryFlow.h"
#include "pages/libraries/views/DriveSelectionSheet.h"
#include "pages/libraries/views/LibraryRowRules.h"
#include "pages/libraries/views/LibraryInfoView.h"
#include "pages/libraries/views/LibrarySelectorView.h"
#include "pages/libraries/views/ManageMediaPresenter.h"
#include "core/Localizable.h"
#include "model/UiText.h"
#include "support/FakeClock.h"

#include <qcoro/qcorotask.h>

#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace rc;
using rc::test::FakeClock;

Q_DECLARE_METATYPE(rc::LibraryAnalysisState)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
using Kind = RowButton::Kind;
QString buttonsText(const QList<RowButton> &buttons)
{
    QStringList parts;
    for (const RowButton &button : buttons) {
        const char *name = button.kind == Kind::unreachableBadge ? "badge"
                           : button.kind == Kind::refresh        ? "refresh"
                           : button.kind == Kind::reveal         ? "reveal"
                                                                 : "remove";
        parts.append(QString::fromLatin1(name) + (button.enabled ? QString() : QStringLiteral("(off)")));
    }
    return parts.join(u' ');
}
} // namespace

class TestPage1Rules : public QObject
{
    Q_OBJECT

private slots:
    void stageText_data()
    {
        QTest::addColumn<LibraryAnalysisState>("state");
        QTest::addColumn<std::optional<double>>("progress");
        QTest::addColumn<std::optional<QString>>("text");
        using S = LibraryAnalysisState;
        const auto text = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };
        QTest::newRow("loading") << S::loading << std::optional<double>() << text("준비 중");
        QTest::newRow("0.349") << S::analyzing << std::optional<double>(0.349) << text("라이브러리 분석 중");
        QTest::newRow("0.35") << S::analyzing << std::optional<double>(0.35) << text("미디어 분석 중");
        QTest::newRow("0.749") << S::analyzing << std::optional<double>(0.749) << text("미디어 분석 중");
        QTest::newRow("0.75") << S::analyzing << std::optional<double>(0.75) << text("결과 저장 중");
        QTest::newRow("1.0") << S::analyzing << std::optional<double>(1.0) << text("결과 저장 중");
        QTest::newRow("NaN falls through to the last step")
            << S::analyzing << std::optional<double>(std::numeric_limits<double>::quiet_NaN()) << text("결과 저장 중");
        QTest::newRow("analysing without progress: none") << S::analyzing << std::optional<double>()
                                                          << std::optional<QString>();
        QTest::newRow("stored: none") << S::stored << std::optional<double>(0.5) << std::optional<QString>();
        QTest::newRow("not started: none") << S::notStarted << std::optional<double>() << std::optional<QString>();
    }
    void stageText()
    {
        QFETCH(LibraryAnalysisState, state);
        QFETCH(std::optional<double>, progress);
        QFETCH(std::optional<QString>, text);
        QCOMPARE(analysisStageText(state, progress), text);
    }

    void rowStatus()
    {
        using S = LibraryAnalysisState;
        const RowStatus loading = libraryRowStatus(S::loading, std::nullopt);
        QVERIFY(loading.showsRing && !loading.ringProgress && !loading.showsPercentage && loading.stageText);
        const RowStatus known = libraryRowStatus(S::analyzing, 0.5);
        QVERIFY(known.showsRing && known.ringProgress == 0.5 && known.showsPercentage && known.stageText);
        const RowStatus spinner = libraryRowStatus(S::analyzing, std::nullopt);
        QVERIFY(spinner.showsRing && !spinner.ringProgress && !spinner.showsPercentage && !spinner.stageText);
        for (S state : {S::notStarted, S::completed, S::stored})
            QVERIFY(!libraryRowStatus(state, 0.5).showsRing);
    }

    void rowButtons_data()
    {
        QTest::addColumn<LibraryAnalysisState>("state");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("buttons");
        using S = LibraryAnalysisState;
        QTest::newRow("stored: all enabled") << S::stored << false << true << true << "refresh reveal remove";
        QTest::newRow("completed: all enabled") << S::completed << false << true << true << "refresh reveal remove";
        QTest::newRow("loading: refresh and reveal off") << S::loading << false << true << true
                                                         << "refresh(off) reveal(off) remove";
        QTest::newRow("analysing: refresh and reveal off") << S::analyzing << false << true << true
                                                           << "refresh(off) reveal(off) remove";
        QTest::newRow("failed analysis: off too") << S::notStarted << false << true << true
                                                  << "refresh(off) reveal(off) remove";
        QTest::newRow("no refresh given") << S::stored << false << false << true << "reveal remove";
        QTest::newRow("missing: badge and remove") << S::stored << true << true << true << "badge remove";
        QTest::newRow("missing without remove: the badge alone") << S::stored << true << true << false << "badge";
    }
    void rowButtons()
    {
        QFETCH(LibraryAnalysisState, state);
        QFETCH(bool, missing);
        QFETCH(bool, refresh);
        QFETCH(bool, remove);
        QFETCH(QString, buttons);
        QCOMPARE(buttonsText(libraryRowButtons(state, missing, refresh, remove)), buttons);
    }

    void ready()
    {
        using S = LibraryAnalysisState;
        QVERIFY(isReadyState(S::stored) && isReadyState(S::completed));
        QVERIFY(!isReadyState(S::notStarted) && !isReadyState(S::loading) && !isReadyState(S::analyzing));
    }

    void clicks_data()
    {
        QTest::addColumn<QList<int>>("gapsMs");
        QTest::addColumn<QString>("outcomes");
        QTest::addColumn<int>("launches");
        QTest::newRow("one click selects") << QList<int>{0} << "s" << 0;
        QTest::newRow("two quick clicks: select, open") << QList<int>{0, 200} << "so" << 1;
        QTest::newRow("three quick clicks: the third is a first click again") << QList<int>{0, 100, 100} << "sos" << 1;
        QTest::newRow("just over the interval: two selections") << QList<int>{0, 501} << "ss" << 0;
        QTest::newRow("exactly the interval counts as a first click") << QList<int>{0, 500} << "ss" << 0;
        QTest::newRow("four quick clicks: two opens") << QList<int>{0, 100, 100, 100} << "soso" << 2;
    }
    void clicks()
    {
        QFETCH(QList<int>, gapsMs);
        QFETCH(QString, outcomes);
        QFETCH(int, launches);
        FakeClock clock;
        LibraryClickTracker tracker(clock, 500);
        QString seen;
        for (int gap : gapsMs) {
            clock.advance(std::chrono::milliseconds(gap));
            seen += tracker.click() == LibraryClickTracker::Outcome::select ? u's' : u'o';
        }
        QCOMPARE(seen, outcomes);
        QCOMPARE(tracker.launchBounceToken(), launches);
    }

    void driveChoice()
    {
        using Volume = DriveChoice::Volume;
        DriveChoice none;
        QVERIFY(none.allSelected());
        QVERIFY(!none.canStart());
        QVERIFY(none.selectionCountText().isEmpty());

        DriveChoice three({Volume{"/", "Macintosh HD", true, false}, Volume{"/Volumes/Media", "Media", true, false},
                           Volume{"/Volumes/NAS", "NAS", false, false}});
        QVERIFY(!three.allSelected());
        three.toggle("/Volumes/Media");
        QVERIFY(three.canStart());
        QVERIFY(!three.selectionCountText().isEmpty());
        QCOMPARE(three.scanArgument(), std::optional<QStringList>(QStringList{"/Volumes/Media"}));
        three.toggle("/Volumes/Media");
        QVERIFY(!three.canStart());
        three.toggle("/");
        three.toggle("/Volumes/Media");
        three.toggle("/Volumes/NAS");
        QVERIFY(three.allSelected());
        QVERIFY(three.selectionCountText().isEmpty());
        QCOMPARE(three.scanArgument(), std::optional<QStringList>()); // all: no list
        three.clear();
        three.selectAll();
        QCOMPARE(three.scanArgument(), std::optional<QStringList>());
    }

    void driveKind_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("key");
        QTest::newRow("the start-up volume") << "/" << true << "internaldrive" << "drive_type_internal";
        QTest::newRow("another local volume") << "/Volumes/Media" << true << "externaldrive" << "drive_type_external";
        QTest::newRow("a network volume, whatever its path") << "/" << false << "network" << "drive_type_network";
    }
    void driveKind()
    {
        QFETCH(QString, url);
        QFETCH(bool, local);
        QFETCH(QString, symbol);
        QFETCH(QString, key);
        const DriveChoice::Volume volume{url, "V", local, false};
        QCOMPARE(DriveChoice::kindSymbol(volume), symbol);
        QCOMPARE(DriveChoice::kindTextKey(volume), key);
    }

    void driveRowNamesItsFolderWhenTheNameRepeats_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("showsFolder");
        QTest::newRow("the first of two named Media") << "/Volumes/Media" << true;
        QTest::newRow("the second, mounted with a number") << "/Volumes/Media 1" << true;
        QTest::newRow("a name that only begins the same") << "/Volumes/Media Archive" << false;
        QTest::newRow("the same name in another case") << "/Volumes/media" << false;
    }
    // Two volumes of one name are told apart by their mount folders; a
    // neighbour whose name only shares a prefix, or differs in case, keeps
    // the kind alone.
    void driveRowNamesItsFolderWhenTheNameRepeats()
    {
        QFETCH(QString, url);
        QFETCH(bool, showsFolder);
        using Volume = DriveChoice::Volume;
        const QList<Volume> volumes = {Volume{"/Volumes/Media", "Media", true, false},
                                       Volume{"/Volumes/Media 1", "Media", true, false},
                                       Volume{"/Volumes/Media Archive", "Media Archive", true, false},
                                       Volume{"/Volumes/media", "media", true, false}};
        const DriveChoice choice(volumes);
        const Volume volume = *std::find_if(volumes.cbegin(), volumes.cend(), [&](const Volume &v) { return v.url == url; });
        const QString kind = localized(QStringLiteral("drive_type_external"));
        QCOMPARE(choice.sharesName(volume), showsFolder);
        QCOMPARE(choice.detailText(volume), showsFolder ? kind + QStringLiteral(" · ") + url : kind);
    }

    void manageMediaKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("tab");
        using O = ManageMediaKey::Outcome;
        QTest::newRow("Escape closes") << int(Qt::Key_Escape) << 0 << false << int(O::close) << 0;
        QTest::newRow("Escape closes while a field edits") << int(Qt::Key_Escape) << 0 << true << int(O::close) << 0;
        QTest::newRow("1 is link status") << int(Qt::Key_1) << 0 << false << int(O::switchTab)
                                          << int(RelinkMode::linkStatus);
        QTest::newRow("4 is fix broken") << int(Qt::Key_4) << 0 << false << int(O::switchTab)
                                         << int(RelinkMode::fixBroken);
        QTest::newRow("5 passes") << int(Qt::Key_5) << 0 << false << int(O::pass) << 0;
        QTest::newRow("keypad 1 passes") << int(Qt::Key_1) << int(Qt::KeypadModifier) << false << int(O::pass) << 0;
        QTest::newRow("Ctrl+1 passes") << int(Qt::Key_1) << int(Qt::ControlModifier) << false << int(O::pass) << 0;
        QTest::newRow("Shift+2 passes") << int(Qt::Key_2) << int(Qt::ShiftModifier) << false << int(O::pass) << 0;
        QTest::newRow("2 while a field edits passes") << int(Qt::Key_2) << 0 << true << int(O::pass) << 0;
    }
    void manageMediaKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, editing);
        QFETCH(int, outcome);
        QFETCH(int, tab);
        const QList<RelinkMode> tabs{RelinkMode::linkStatus, RelinkMode::externalize, RelinkMode::mediaChange,
                                     RelinkMode::fixBroken};
        const ManageMediaKey decision = manageMediaKey(key, Qt::KeyboardModifiers(modifiers), editing, tabs);
        QCOMPARE(int(decision.outcome), outcome);
        if (decision.outcome == ManageMediaKey::Outcome::switchTab)
            QCOMPARE(int(decision.tab), tab);
        // Without locked tabs a number key is not taken.
        if (key == Qt::Key_1 && !modifiers && !editing)
            QCOMPARE(manageMediaKey(key, {}, false, std::nullopt).outcome, ManageMediaKey::Outcome::pass);
    }

    void completionCounter_data()
    {
        QTest::addColumn<bool>("relinked");
        QTest::addColumn<bool>("externalized");
        QTest::addColumn<int>("completionsBeforeReload");
        QTest::newRow("no operation reloads at once") << false << false << 1;
        QTest::newRow("one operation reloads after it") << true << false << 1;
        QTest::newRow("two operations reload once, after the second") << true << true << 2;
    }
    void completionCounter()
    {
        QFETCH(bool, relinked);
        QFETCH(bool, externalized);
        QFETCH(int, completionsBeforeReload);
        RelinkResult result;
        if (relinked)
            result.relinkedFileIds.insert(QUuid::createUuid());
        if (externalized)
            result.externalizedFileIds.insert(QUuid::createUuid());
        RelinkCompletionCounter counter(relinkOperationCount(result));
        // The reload runs with the completion that brings it below 1, and
        // only then.
        for (int i = 1; i < completionsBeforeReload; ++i)
            QVERIFY(!counter.complete());
        QVERIFY(counter.complete());
    }

    void indexChangeGuard()
    {
        const QDateTime reload(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        QVERIFY(indexChangeReloads(reload, std::nullopt));
        QVERIFY(!indexChangeReloads(reload.addMSecs(1999), reload));
        QVERIFY(!indexChangeReloads(reload.addMSecs(2000), reload));
        QVERIFY(indexChangeReloads(reload.addMSecs(2001), reload));
    }

    void initialTab()
    {
        QCOMPARE(initialRelinkTab(QList<RelinkMode>{RelinkMode::linkStatus, RelinkMode::fixBroken}, RelinkMode::externalize),
                 RelinkMode::linkStatus);
        QCOMPARE(initialRelinkTab(QList<RelinkMode>{}, RelinkMode::externalize), RelinkMode::externalize);
        QCOMPARE(initialRelinkTab(std::nullopt, std::nullopt), RelinkMode::fixBroken);
    }

    void addLibraryFilter_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<bool>("continueICloud");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<int>("events");
        const QString icloud = "/home/u/Library/Mobile Documents/com~apple~CloudDocs/Cloud.fcpbundle";
        QTest::newRow("a bundle") << QStringList{"/L/A.fcpbundle"} << true << QStringList{"/L/A.fcpbundle"} << 1;
        QTest::newRow("capital extension") << QStringList{"/L/B.FCPBUNDLE"} << true << QStringList{"/L/B.FCPBUNDLE"}
                                           << 1;
        QTest::newRow("a mixed choice keeps the bundles") << QStringList{"/L/A.fcpbundle", "/L/notes.txt", "/L/Folder"}
                                                          << true << QStringList{"/L/A.fcpbundle"} << 1;
        QTest::newRow("a sibling named like a bundle is not one") << QStringList{"/L/A.fcpbundle.zip"} << true
                                                                  << QStringList{} << 0;
        QTest::newRow("iCloud continued") << QStringList{"/L/A.fcpbundle", icloud} << true
                                          << QStringList{"/L/A.fcpbundle", icloud} << 1;
        QTest::newRow("iCloud not continued keeps the others") << QStringList{"/L/A.fcpbundle", icloud} << false
                                                               << QStringList{"/L/A.fcpbundle"} << 1;
        QTest::newRow("only iCloud, not continued: nothing") << QStringList{icloud} << false << QStringList{} << 0;
    }
    void addLibraryFilter()
    {
        QFETCH(QStringList, chosen);
        QFETCH(bool, continueICloud);
        QFETCH(QStringList, added);
        QFETCH(int, events);
        int interactions = 0;
        int logged = 0;
        std::optional<QStringList> handed;
        AddLibraryServices services;
        services.beginInteraction = [&] { ++interactions; };
        services.endInteraction = [&] { --interactions; };
        services.pickBundles = [chosen](QString) -> QCoro::Task<std::optional<QStringList>> { co_return chosen; };
        services.filterICloud = [continueICloud](QStringList libraries) -> QCoro::Task<QStringList> {
            QStringList kept;
            for (const QString &library : libraries)
                if (continueICloud || !library.contains("/Library/Mobile Documents/"))
                    kept.append(library);
            return [](QStringList given) -> QCoro::Task<QStringList> { co_return given; }(kept);
        };
        services.logAdded = [&](qint64 count) {
            ++logged;
            QCOMPARE(count, qint64(added.size()));
        };
        services.addLibraries = [&](QStringList libraries) { handed = libraries; };
        QCoro::waitFor(runAddLibraryFlow(services));
        QCOMPARE(interactions, 0);
        QCOMPARE(logged, events);
        QCOMPARE(handed.value_or(QStringList{}), added);
        QCOMPARE(handed.has_value(), events > 0);
    }

    // The page draws these keys through the catalog; a key the English
    // catalog lacks reaches the user as the Korean key itself.
    void englishTextsOfThePageKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<qint64>>("arguments");
        for (const char *key : {"준비 중", "라이브러리 분석 중", "미디어 분석 중", "결과 저장 중", "자동 검색 중단",
                                "자동 검색을 중단합니다.", "계속 검색", "중단", "빠른 검색", "확인"})
            QTest::newRow(key) << QString::fromUtf8(key) << QList<qint64>{};
        QTest::newRow("stop question")
            << QStringLiteral("진행 중인 자동 검색을 중단하시겠습니까?\n자동 검색으로 추가된 폴더가 모두 제거됩니다.")
            << QList<qint64>{};
        QTest::newRow("no result") << QStringLiteral("스캔 결과가 없습니다. 다른 드라이브를 선택하거나 수동 추가를 사용해 주세요.")
                                   << QList<qint64>{};
        QTest::newRow("libraries added") << QStringLiteral("quick_scan_libraries_added %lld") << QList<qint64>{3};
        QTest::newRow("one library added") << QStringLiteral("quick_scan_libraries_added %lld") << QList<qint64>{1};
    }
    void englishTextsOfThePageKeys()
    {
        QFETCH(QString, key);
        QFETCH(QList<qint64>, arguments);
        setLocalizationLanguage(QLocale::English);
        const QString text = UiText::fromKey(key, arguments).text();
        setLocalizationLanguage(std::nullopt);
        static const QRegularExpression hangul(QStringLiteral("[\\x{AC00}-\\x{D7AF}]"));
        QVERIFY2(!text.contains(hangul), qPrintable(text));
        for (qint64 argument : arguments)
            QVERIFY(text.contains(QString::number(argument)));
    }

    // Reveal and open go through the platform's file-manager actions, so
    // the fake a test installs takes them and nothing is launched.
    // The scan's status as the scanning label and its tooltip show it, in
    // English: the fixed steps are catalog texts, never the raw key, and
    // only a volume's own name stands before "Searching".
    void scanningStatusTexts_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("index search") << FCPQuickScanService::spotlightStatusKey << "" << "Searching the index…";
        QTest::newRow("the volumes' step") << FCPQuickScanService::volumesStatusKey << ""
                                           << "Searching connected volumes…";
        QTest::newRow("done") << FCPQuickScanService::doneStatusKey << "" << "Search complete";
        QTest::newRow("a volume") << QStringLiteral("Media 스캔 중...") << "Media" << "Searching Media…";
        QTest::newRow("a Korean volume name stays the name") << QStringLiteral("작업 스캔 중...") << "작업"
                                                             << "Searching 작업…";
        QTest::newRow("the suffix alone") << FCPQuickScanService::volumeStatusSuffix << "" << "";
        QTest::newRow("nothing yet") << QString() << "" << "";
    }
    void scanningStatusTexts()
    {
        QFETCH(QString, status);
        QFETCH(QString, prefix);
        QFETCH(QString, tooltip);
        setLocalizationLanguage(QLocale::English);
        const ScanningStatusTexts texts = rc::scanningStatusTexts(status);
        setLocalizationLanguage(std::nullopt);
        QCOMPARE(texts.prefix, prefix);
        QCOMPARE(texts.tooltip, tooltip);
    }

    void addLibraryCancelled()
    {
        bool handed = false;
        bool ended = false;
        AddLibraryServices services;
        services.endInteraction = [&] { ended = true; };
        services.pickBundles = [](QString) -> QCoro::Task<std::optional<QStringList>> { co_return std::nullopt; };
        services.addLibraries = [&](QStringList) { handed = true; };
        QCoro::waitFor(runAddLibraryFlow(services));
        QVERIFY(ended);
        QVERIFY(!handed);
    }
    // Libraries that come, go or move are inserted, removed and moved around
    // the kept rows, and the selected library stays selected; a list with no
    // library in common with the shown one resets.
    void libraryListKeepsRows_data()
    {
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("edits"); // removed and inserted ranges
        QTest::addColumn<int>("selectedRow"); // where "C" is, -1 once gone
        QTest::newRow("added first") << "XABCD" << false << "+0-0" << 3;
        QTest::newRow("added between") << "ABXCD" << false << "+2-2" << 3;
        QTest::newRow("added last") << "ABCDX" << false << "+4-4" << 2;
        QTest::newRow("one removed") << "ACD" << false << "-1-1" << 1;
        QTest::newRow("the selected one removed") << "ABD" << false << "-2-2" << -1;
        QTest::newRow("added and removed on both sides") << "XBCYD" << false << "-0-0 +0-0 +3-3" << 2;
        QTest::newRow("a new sort order") << "DCBA" << false << "" << 1;
        QTest::newRow("another list") << "XY" << true << "" << -1;
    }

    void libraryListKeepsRows()
    {
        QFETCH(QString, after);
        QFETCH(bool, reset);
        QFETCH(QString, edits);
        QFETCH(int, selectedRow);
        const auto rowsOf = [](const QString &letters) {
            QList<LibraryListModel::Row> rows;
            for (const QChar letter : letters)
                rows.append({nullptr, QStringLiteral("/Volumes/M/%1.fcpbundle").arg(letter), false});
            return rows;
        };
        LibraryListModel model;
        model.setRows(rowsOf(QStringLiteral("ABCD")));
        QItemSelectionModel selection(&model);
        selection.setCurrentIndex(model.indexOfLibrary(QStringLiteral("/Volumes/M/C.fcpbundle")),
                                  QItemSelectionModel::ClearAndSelect);
        QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
        QStringList seen;
        connect(&model, &QAbstractItemModel::rowsRemoved, this,
                [&](const QModelIndex &, int first, int last) { seen.append(QStringLiteral("-%1-%2").arg(first).arg(last)); });
        connect(&model, &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex &, int first, int last) { seen.append(QStringLiteral("+%1-%2").arg(first).arg(last)); });

        model.setRows(rowsOf(after));

        QCOMPARE(resets.size(), reset ? 1 : 0);
        QCOMPARE(seen.join(u' '), edits);
        QCOMPARE(model.rowCount(), after.size());
        for (int row = 0; row < after.size(); ++row)
            QCOMPARE(model.indexOfLibrary(model.rowAt(row).url).row(), row);
        // (A removed current row hands "current" to a neighbour: Qt's rule.)
        if (selectedRow >= 0)
            QCOMPARE(selection.currentIndex().row(), selectedRow);
        QCOMPARE(selection.selectedIndexes().size(), selectedRow < 0 ? 0 : 1);
        if (selectedRow >= 0)
            QCOMPARE(selection.selectedIndexes().first().row(), selectedRow);
    }

    // Events that come or go (a reanalysis) keep the other events' rows,
    // with the one the filter shows, and an event whose counts change
    // repaints alone; another library's events replace them all.
    void eventListKeepsRows()
    {
        const auto event = [](uint n, qint64 videos) {
            FCPEvent made;
            made.id = QUuid(n, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            made.name = QStringLiteral("Event %1").arg(n);
            made.videoCount = videos;
            return made;
        };
        EventListModel model;
        model.setEvents({event(1, 1), event(2, 1), event(3, 1)});
        const QPersistentModelIndex third(model.indexOf(event(3, 1).id));
        QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.setEvents({event(4, 1), event(1, 1), event(3, 2)});
        QCOMPARE(resets.size(), 0);
        QCOMPARE(third.row(), 2);
        QCOMPARE(model.indexOf(event(3, 1).id).row(), 2);
        QCOMPARE(model.indexOf(event(2, 1).id).row(), -1);
        QCOMPARE(model.eventAt(2).videoCount, 2);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 2);
        model.setEvents({event(7, 1)});
        QCOMPARE(resets.size(), 1);
        QVERIFY(!third.isValid());
    }
};

QTEST_GUILESS_MAIN(TestPage1Rules)
#include "tst_page1rules.moc"
