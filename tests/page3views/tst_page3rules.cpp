#include "pages/management/views/Page3DragPayload.h"
#include "pages/management/views/Page3DropRouting.h"
#include "model/UiText.h"
#include "pages/management/views/Page3ViewRules.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace rc;
using namespace rc::page3;

namespace {

const QUuid kA = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
const QUuid kB = QUuid::fromString(QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));
const QUuid kC = QUuid::fromString(QStringLiteral("0F0F0F0F-1234-5678-9ABC-DEF012345678"));
const QUuid kCard = QUuid::fromString(QStringLiteral("C0C0C0C0-0000-0000-0000-000000000001"));
const QUuid kOther = QUuid::fromString(QStringLiteral("C0C0C0C0-0000-0000-0000-000000000002"));

// Records every call a drop makes; the assigned sets and destination lists
// are what the test puts in.
class RecordingActions final : public Page3DropActions
{
public:
    DestinationPanelMode mode = DestinationPanelMode::transfer;
    QHash<DestinationPanelMode, QSet<QUuid>> assigned;
    QHash<QUuid, QSet<QUuid>> lists;
    std::optional<QUuid> running;
    QStringList calls;

    DestinationPanelMode destinationMode() const override { return mode; }
    QSet<QUuid> assignedIds(DestinationPanelMode m) const override { return assigned.value(m); }
    std::optional<QUuid> runningDestinationId() const override { return running; }
    QSet<QUuid> idsOnDestination(const QUuid &id) const override { return lists.value(id); }
    void assignFiles(const QList<QUuid> &ids, const QUuid &d) override { record("assign", ids, d); }
    void moveAssignedFiles(const QList<QUuid> &ids, const QUuid &d) override { record("move", ids, d); }
    void unassignFiles(const QList<QUuid> &ids) override { record("unassign", ids, {}); }
    void removeFromEmbedQueue(const QList<QUuid> &ids) override { record("embedRemove", ids, {}); }
    void removeFromExternalDestinations(const QList<QUuid> &ids) override { record("externalRemove", ids, {}); }

private:
    void record(const char *what, const QList<QUuid> &ids, const QUuid &d)
    {
        QStringList names;
        for (const QUuid &id : ids)
            names.append(id == kA ? "A" : id == kB ? "B" : id == kC ? "C" : "?");
        calls.append(QString::fromLatin1(what) + "(" + names.join(",") + (d.isNull() ? "" : d == kCard ? "->card" : "->other")
                     + ")");
    }
};

ActiveTransferState stateWithEta(std::optional<double> eta, std::optional<QDateTime> anchor)
{
    ActiveTransferState state;
    state.folderName = QStringLiteral("Backup");
    state.etaSeconds = eta;
    state.etaAnchorAt = anchor;
    return state;
}

} // namespace

class TestPage3Rules : public QObject
{
    Q_OBJECT
private slots:
    void payloadDecoding_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QList<QUuid>>("expected");
        const QString a = dragIdText(kA);
        const QString b = dragIdText(kB);
        QTest::newRow("producer output") << encodeDragPayload({kA, kB}) << QList<QUuid>{kA, kB};
        QTest::newRow("empty text") << QString() << QList<QUuid>{};
        QTest::newRow("empty pieces") << ",," + a + ",,," + b << QList<QUuid>{kA, kB};
        QTest::newRow("trailing comma") << a + "," << QList<QUuid>{kA};
        QTest::newRow("blank before an id") << " " + a + "," + b << QList<QUuid>{kB};
        QTest::newRow("blank after an id") << a + " ," + b << QList<QUuid>{kB};
        QTest::newRow("lower case") << a.toLower() << QList<QUuid>{kA};
        QTest::newRow("braces") << "{" + a + "}," + b << QList<QUuid>{kB};
        QTest::newRow("repeated id keeps order") << b + "," + a + "," + b << QList<QUuid>{kB, kA, kB};
        QTest::newRow("not a uuid") << QStringLiteral("hello,") + a.left(35) << QList<QUuid>{};
        QTest::newRow("nil uuid text") << QStringLiteral("00000000-0000-0000-0000-000000000000")
                                       << QList<QUuid>{QUuid()};
    }
    void payloadDecoding()
    {
        QFETCH(QString, payload);
        QFETCH(QList<QUuid>, expected);
        QCOMPARE(decodeDragPayload(payload), expected);
    }
    void producerWritesUpperCaseWithoutBlanks()
    {
        const QString text = encodeDragPayload({kA, kB, kC});
        QCOMPARE(text, QStringLiteral("11111111-2222-3333-4444-555555555555,AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE,"
                                      "0F0F0F0F-1234-5678-9ABC-DEF012345678"));
    }

    void cardDrop_data()
    {
        QTest::addColumn<bool>("accessible");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QList<QUuid>>("assignedElsewhere");
        QTest::addColumn<QList<QUuid>>("onThisCard");
        QTest::addColumn<std::optional<QUuid>>("running");
        QTest::addColumn<QList<QUuid>>("onRunning");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("calls");
        const std::optional<QUuid> idle;
        QTest::newRow("new ids are assigned")
            << true << false << QList<QUuid>{} << QList<QUuid>{} << idle << QList<QUuid>{} << true
            << QStringList{"assign(A,B->card)"};
        QTest::newRow("move before assign")
            << true << false << QList<QUuid>{kB} << QList<QUuid>{} << idle << QList<QUuid>{} << true
            << QStringList{"move(B->card)", "assign(A,C->card)"};
        QTest::newRow("ids already on this card are moved to its end")
            << true << false << QList<QUuid>{} << QList<QUuid>{kA} << idle << QList<QUuid>{} << true
            << QStringList{"move(A->card)", "assign(B->card)"};
        QTest::newRow("offline card refuses")
            << false << false << QList<QUuid>{} << QList<QUuid>{} << idle << QList<QUuid>{} << false << QStringList{};
        QTest::newRow("deleted card refuses")
            << true << true << QList<QUuid>{} << QList<QUuid>{} << idle << QList<QUuid>{} << false << QStringList{};
        QTest::newRow("the running card keeps its list")
            << true << false << QList<QUuid>{kB} << QList<QUuid>{} << std::optional<QUuid>(kCard) << QList<QUuid>{}
            << true << QStringList{};
        QTest::newRow("ids of the running card stay there")
            << true << false << QList<QUuid>{kB} << QList<QUuid>{} << std::optional<QUuid>(kOther)
            << QList<QUuid>{kB} << true << QStringList{"assign(A,C->card)"};
    }
    void cardDrop()
    {
        QFETCH(bool, accessible);
        QFETCH(bool, deleted);
        QFETCH(QList<QUuid>, assignedElsewhere);
        QFETCH(QList<QUuid>, onThisCard);
        QFETCH(std::optional<QUuid>, running);
        QFETCH(QList<QUuid>, onRunning);
        QFETCH(bool, accepted);
        QFETCH(QStringList, calls);
        RecordingActions actions;
        QSet<QUuid> assigned(assignedElsewhere.cbegin(), assignedElsewhere.cend());
        assigned.unite(QSet<QUuid>(onThisCard.cbegin(), onThisCard.cend()));
        assigned.unite(QSet<QUuid>(onRunning.cbegin(), onRunning.cend()));
        actions.assigned[DestinationPanelMode::transfer] = assigned;
        actions.lists[kCard] = QSet<QUuid>(onThisCard.cbegin(), onThisCard.cend());
        actions.lists[kOther] = QSet<QUuid>(onRunning.cbegin(), onRunning.cend());
        actions.running = running;
        const QList<QUuid> dropped = QTest::currentDataTag() == QByteArray("new ids are assigned")
                                         ? QList<QUuid>{kA, kB}
                                     : QTest::currentDataTag() == QByteArray("ids already on this card are moved to its end")
                                         ? QList<QUuid>{kA, kB}
                                         : QList<QUuid>{kA, kB, kC};
        QCOMPARE(dropOnCard(actions, {kCard, accessible, deleted}, dropped), accepted);
        QCOMPARE(actions.calls, calls);
    }

    void mediaListDrop_data()
    {
        QTest::addColumn<DestinationPanelMode>("mode");
        QTest::addColumn<std::optional<QUuid>>("running");
        QTest::addColumn<QStringList>("calls");
        const std::optional<QUuid> idle;
        QTest::newRow("transfer unassigns") << DestinationPanelMode::transfer << idle << QStringList{"unassign(A,B)"};
        QTest::newRow("embed leaves the queue")
            << DestinationPanelMode::libraryEmbed << idle << QStringList{"embedRemove(A,B)"};
        QTest::newRow("external leaves its folders")
            << DestinationPanelMode::externalToExternal << idle << QStringList{"externalRemove(A,B)"};
        QTest::newRow("no mode does nothing") << DestinationPanelMode::none << idle << QStringList{};
        QTest::newRow("the running card keeps its rows")
            << DestinationPanelMode::transfer << std::optional<QUuid>(kCard) << QStringList{"unassign(B)"};
    }
    void mediaListDrop()
    {
        QFETCH(DestinationPanelMode, mode);
        QFETCH(std::optional<QUuid>, running);
        QFETCH(QStringList, calls);
        RecordingActions actions;
        actions.mode = mode;
        // C is assigned in no mode: it is never taken out.
        for (DestinationPanelMode m : {DestinationPanelMode::libraryEmbed, DestinationPanelMode::transfer,
                                       DestinationPanelMode::externalToExternal})
            actions.assigned[m] = {kA, kB};
        actions.lists[kCard] = {kA};
        actions.running = running;
        dropOnMediaList(actions, {kA, kC, kB});
        QCOMPARE(actions.calls, calls);
    }

    void remainingTime_data()
    {
        QTest::addColumn<std::optional<double>>("eta");
        QTest::addColumn<int>("anchorSecondsBack");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << std::optional<double>() << 0 << QStringLiteral("Calculating…");
        QTest::newRow("negative") << std::optional<double>(-1) << 0 << QStringLiteral("Calculating…");
        QTest::newRow("not finite") << std::optional<double>(std::numeric_limits<double>::infinity()) << 0
                                    << QStringLiteral("Calculating…");
        QTest::newRow("3725 s") << std::optional<double>(3725) << 0 << QStringLiteral("About 1 h 2 min left");
        QTest::newRow("59.9 s") << std::optional<double>(59.9) << 0 << QStringLiteral("About 59 s left");
        QTest::newRow("60 s") << std::optional<double>(60) << 0 << QStringLiteral("About 1 min 0 s left");
        QTest::newRow("anchor 10 s back") << std::optional<double>(70) << 10 << QStringLiteral("About 1 min 0 s left");
        QTest::newRow("ran out") << std::optional<double>(5) << 10 << QStringLiteral("About 0 s left");
        QTest::newRow("400000 s") << std::optional<double>(400000) << 0 << QStringLiteral("About 100 h 0 min left");
    }
    void remainingTime()
    {
        QFETCH(std::optional<double>, eta);
        QFETCH(int, anchorSecondsBack);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        const ActiveTransferState state = stateWithEta(eta, eta ? std::optional(now.addSecs(-anchorSecondsBack))
                                                                : std::nullopt);
        QCOMPARE(remainingTimeText(state, now), expected);
    }

    void percentageRounding_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<int>("expected");
        QTest::newRow("0.004") << 0.004 << 0;
        QTest::newRow("0.005") << 0.005 << 1;
        QTest::newRow("0.425") << 0.425 << 43;
        QTest::newRow("1") << 1.0 << 100;
        QTest::newRow("nan") << std::nan("") << 0;
    }
    void percentageRounding()
    {
        QFETCH(double, progress);
        QFETCH(int, expected);
        QCOMPARE(percentage(progress), expected);
    }

    void speed_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("expected");
        QTest::newRow("12.3 MB") << 12345678.0 << QStringLiteral("12.3 MB/s");
        QTest::newRow("never in bytes") << 500.0 << QStringLiteral("0.5 KB/s");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0 KB/s");
        QTest::newRow("not finite") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("0 KB/s");
        QTest::newRow("no unit above GB") << 5e12 << QStringLiteral("5,000 GB/s");
    }
    void speed()
    {
        QFETCH(double, rate);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(speedText(rate), expected);
    }

    void rightColumn_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<double>("playerRatio");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<double>("preview");
        QTest::addColumn<double>("playerWidth");
        QTest::newRow("546 is wide") << 546.0 << 418.0 << false << 0.45 << true << 180.0 << 540.0 * 0.78;
        QTest::newRow("545.9 is narrow") << 545.9 << 418.0 << false << 0.45 << false << 180.0 << 545.9;
        QTest::newRow("ratio below is clamped") << 600.0 << 418.0 << false << 0.1 << true << 80.0 << 594.0 * 0.78;
        QTest::newRow("ratio above is clamped") << 600.0 << 418.0 << false << 0.9 << true << 280.0 << 594.0 * 0.78;
        QTest::newRow("hidden preview") << 600.0 << 418.0 << true << 0.45 << true << 0.0 << 594.0 * 0.78;
        QTest::newRow("negative sizes count as zero") << -10.0 << -5.0 << false << 0.45 << false << 0.0 << 0.0;
    }
    void rightColumn()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, hidden);
        QFETCH(double, playerRatio);
        QFETCH(bool, wide);
        QFETCH(double, preview);
        QFETCH(double, playerWidth);
        const RightColumnLayout layout = rightColumnLayout(width, height, hidden, playerRatio, 0.78, std::nullopt);
        QCOMPARE(layout.wide, wide);
        QVERIFY(qAbs(layout.previewHeight - preview) < 1e-9);
        QVERIFY(qAbs(layout.playerWidth - playerWidth) < 1e-9);
        QVERIFY(layout.infoPanelWidth >= 0);
    }
    void snapRatio()
    {
        // 16:9 before the player reports, the reported aspect after, none for 0.
        const RightColumnLayout guessed = rightColumnLayout(400, 418, false, 0.45, 0.78, std::nullopt);
        QVERIFY(guessed.snapRatio.has_value());
        QVERIFY(qAbs(*guessed.snapRatio - std::clamp(400 / (16.0 / 9.0) / 400, 0.2, 0.7)) < 1e-9);
        QVERIFY(!rightColumnLayout(400, 418, false, 0.45, 0.78, 0.0).snapRatio);
        QCOMPARE(*rightColumnLayout(400, 418, false, 0.45, 0.78, 0.5).snapRatio, 0.7);
        QVERIFY(!rightColumnLayout(400, 418, true, 0.45, 0.78, std::nullopt).snapRatio);
    }

    void tabClicks()
    {
        using M = DestinationPanelMode;
        QCOMPARE(modeAfterTabClick(M::none, M::transfer, true), M::transfer);
        QCOMPARE(modeAfterTabClick(M::transfer, M::transfer, true), M::none);
        QCOMPARE(modeAfterTabClick(M::transfer, M::libraryEmbed, true), M::libraryEmbed);
        QCOMPARE(modeAfterTabClick(M::transfer, M::libraryEmbed, false), M::transfer);
        QCOMPARE(tabTitle(M::externalToExternal), QStringLiteral("External to External"));
    }
    void filterBarArguments()
    {
        using F = Page3MediaTypeFilter;
        QCOMPARE(filterAfterTypeClick(F::all, F::video), F::video);
        QCOMPARE(filterAfterTypeClick(F::video, F::video), F::all);
        QCOMPARE(filterAfterTypeClick(F::video, F::audio), F::audio);
    }
    void mediaPanelContentChoice_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("reanalyzing");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("content");
        QTest::newRow("no selection while loading") << false << true << false << true << int(MediaPanelContent::noSelection);
        QTest::newRow("loading") << true << true << false << true << int(MediaPanelContent::busy);
        QTest::newRow("reanalysing with a record") << true << false << true << true << int(MediaPanelContent::busy);
        QTest::newRow("no record") << true << false << false << false << int(MediaPanelContent::noRecord);
        QTest::newRow("media") << true << false << false << true << int(MediaPanelContent::media);
    }
    void mediaPanelContentChoice()
    {
        QFETCH(bool, selected);
        QFETCH(bool, loading);
        QFETCH(bool, reanalyzing);
        QFETCH(bool, stored);
        QFETCH(int, content);
        QCOMPARE(int(mediaPanelContent(selected, loading, reanalyzing, stored)), content);
    }

    void resultTexts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        QTest::newRow("no bytes") << qint64(0) << QStringLiteral("Files: 3") << QStringLiteral("Files: 3 · Backup");
        QTest::newRow("bytes") << qint64(1500000) << QStringLiteral("Files: 3 · 1.5 MB in total")
                               << QStringLiteral("Files: 3 · 1.5 MB · Backup");
    }
    void resultTexts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        TransferResultData result;
        result.successCount = 3;
        result.totalBytes = bytes;
        result.destinationName = QStringLiteral("Backup");
        QCOMPARE(resultSummaryLine(result), summary);
        QCOMPARE(notificationBody(result), body);
    }
    void revealChoice()
    {
        TransferResultData result;
        QCOMPARE(revealActionFor(result), RevealAction::none);
        result.destinationURL = QStringLiteral("/tmp/x");
        result.destinationIcon = TransferResultData::DestinationIcon::folder(TransferResultData::FolderTint::purple);
        QCOMPARE(revealActionFor(result), RevealAction::openFolder);
        result.destinationIcon = TransferResultData::DestinationIcon::libraryFile(QStringLiteral("/tmp/x.fcpbundle"));
        QCOMPARE(revealActionFor(result), RevealAction::selectInFileManager);
    }

    // English has no plural forms in the catalog: a counted text of page 3
    // names its count as a value ("Files: 1"), so neither 1 nor 2 misreads.
    void countedTextsReadForOneAndMany_data()
    {
        QTest::addColumn<QString>("key");
        QFile file(QStringLiteral(":/i18n/Localizable.en.json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject catalog = QJsonDocument::fromJson(file.readAll()).object();
        static const QRegularExpression page3Key(
            QStringLiteral("^(page3_|conflict_|transfer_|library_embed_|export_)"));
        for (auto it = catalog.begin(); it != catalog.end(); ++it)
            if (page3Key.match(it.key()).hasMatch() && it.value().toString().contains(QStringLiteral("%lld")))
                QTest::newRow(qPrintable(it.key())) << it.key();
    }

    void countedTextsReadForOneAndMany()
    {
        QFETCH(QString, key);
        static const QRegularExpression countedNoun(
            QStringLiteral("\\b[12] (\\w+ )?(files?|items?|librar(y|ies)|links?|sources?|folders?|originals?)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        for (const QString &count : {QStringLiteral("1"), QStringLiteral("2")}) {
            const QString text = UiText::format(key, {count, count, QStringLiteral("Out")});
            QVERIFY2(!countedNoun.match(text).hasMatch(), qPrintable(text));
            QVERIFY2(text.contains(count), qPrintable(text));
        }
    }

    void glyph_data()
    {
        QTest::addColumn<double>("g");
        QTest::addColumn<double>("lineWidth");
        QTest::addColumn<double>("head");
        QTest::newRow("small g keeps the minimums") << 4.0 << 1.4 << 4.0;
        QTest::newRow("18") << 18.0 << 1.53 << 6.12;
    }
    void glyph()
    {
        QFETCH(double, g);
        QFETCH(double, lineWidth);
        QFETCH(double, head);
        const GlyphGeometry geometry = modeGlyphGeometry(DestinationPanelMode::externalToExternal, {88, 76}, g);
        QVERIFY(qAbs(geometry.lineWidth - lineWidth) < 1e-9);
        QVERIFY(qAbs(geometry.headLength - head) < 1e-9);
        QCOMPARE(geometry.arrows.size(), 1);
        const QLineF shaft = geometry.arrows.first().shaft;
        // Vertical, starting and stopping half a folder plus 4 off the centres.
        QVERIFY(qAbs(shaft.x1() - shaft.x2()) < 1e-9);
        QVERIFY(qAbs(shaft.y1() - (0.194 * 76 + 0.5 * g + 4)) < 1e-9);
        QVERIFY(qAbs(shaft.y2() - (0.806 * 76 - 0.5 * g - 4)) < 1e-9);
        QVERIFY(qAbs(geometry.arrows.first().headLeft.length() - head) < 1e-9);
        QCOMPARE(modeGlyphGeometry(DestinationPanelMode::transfer, {88, 76}, g).arrows.size(), 2);
        QVERIFY(modeGlyphGeometry(DestinationPanelMode::none, {88, 76}, g).arrows.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPage3Rules)
#include "tst_page3rules.moc"
