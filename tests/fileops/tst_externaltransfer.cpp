// Moves and copies between user folders: modes, refusals, cancellation, and
// every step failing in turn without a byte lost.

#include "fileops/ExternalToExternalTransferService.h"
#include "core/Localizable.h"
#include "support/FakeClock.h"
#include "support/FaultPlan.h"
#include "support/FileJobShape.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace rc;
using namespace rc::ExternalToExternalTransferService;

namespace {

QByteArray bytesOf(const QString &name) { return (name + QStringLiteral(" data ")).toUtf8().repeated(30000); }

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList hiddenLeftovers(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (const QString path = it.next(); path.contains(".rc-"))
            found.append(path);
    return found;
}

} // namespace

class TestExternalTransfer : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_from = m_env->root() + "/From";
        m_to = m_env->root() + "/To";
        QDir().mkpath(m_to);
    }
    void cleanup() { m_env.reset(); }

    void modes_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<bool>("sourceStays");
        QTest::newRow("backup") << TransferMode::backup << true;
        QTest::newRow("relocate leaves the source like backup") << TransferMode::relocate << true;
        QTest::newRow("move") << TransferMode::move << false;
    }
    void modes()
    {
        QFETCH(TransferMode, mode);
        QFETCH(bool, sourceStays);
        const ExternalTransferItem item = makeItem("a.mov");
        const Run run = transferItems({item}, mode);
        QCOMPARE(run.results.size(), 1);
        QVERIFY(run.results[0].success);
        QCOMPARE(run.results[0].newPath, m_to + "/a.mov");
        QCOMPARE(read(m_to + "/a.mov"), bytesOf("a.mov"));
        QCOMPARE(QFile::exists(m_from + "/a.mov"), sourceStays);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("error");
        // The texts of the window's language.
        QTest::newRow("destination exists without a choice")
            << "exists" << localized(QStringLiteral("도착지에 동일 이름의 파일이 이미 존재합니다: ")) + "a.mov";
        QTest::newRow("source gone") << "missing" << localized(QStringLiteral("외부 소스 파일을 찾을 수 없습니다: ")) + "a.mov";
        const QString insideBundle = localized(QStringLiteral("transfer_dest_inside_bundle_message"));
        QTest::newRow("destination inside a bundle") << "bundle" << insideBundle;
        QTest::newRow("destination reaching a bundle through a link") << "bundleLink" << insideBundle;
    }
    void refusals()
    {
        QFETCH(QString, setup);
        QFETCH(QString, error);
        const ExternalTransferItem item = makeItem("a.mov");
        QString destination = m_to;
        if (setup == "exists")
            writeFile(m_to + "/a.mov", "resident");
        else if (setup == "missing")
            QFile::remove(m_from + "/a.mov");
        else if (setup == "bundle")
            destination = m_env->root() + "/Lib.FCPBundle/Event";
        else {
            QDir().mkpath(m_env->root() + "/Lib.fcpbundle/Event");
            QVERIFY(QFile::link(m_env->root() + "/Lib.fcpbundle", m_env->root() + "/Shortcut"));
            destination = m_env->root() + "/Shortcut/Event";
        }
        QList<TransferFileStatus::Kind> statuses;
        const Run run = transferItems({item}, TransferMode::move, {}, destination, &statuses);
        QCOMPARE(run.results.size(), 1);
        QVERIFY(!run.results[0].success);
        QCOMPARE(run.results[0].error, error);
        QCOMPARE(statuses.last(), TransferFileStatus::Kind::failed);
        if (setup == "exists")
            QCOMPARE(read(m_to + "/a.mov"), QByteArray("resident"));
        if (setup != "missing")
            QCOMPARE(read(m_from + "/a.mov"), bytesOf("a.mov"));
    }

    // The destination swapped for a link to another folder once the first
    // file has arrived: nothing goes where the name leads now, the others
    // stay where they were and fail with the reason.
    void aDestinationSwappedMidRunReceivesNothingMore()
    {
        const QList<ExternalTransferItem> items{makeItem("a.mov"), makeItem("b.mov"), makeItem("c.mov")};
        const QString elsewhere = m_env->root() + "/Elsewhere";
        QDir().mkpath(elsewhere);
        const QString judged = m_env->root() + "/To judged";
        test::FakeClock clock;
        ItemStatusCallback onStatus = [&](const ExternalTransferItem &item, const TransferFileStatus &s) {
            if (item.id == items[0].id && s.kind == TransferFileStatus::Kind::completed) {
                QDir().rename(m_to, judged);
                QFile::link(elsewhere, m_to);
            }
        };
        const Run run = QCoro::waitFor(transfer(items, m_to, TransferMode::move, {}, onStatus, FileJobControl{}, &clock));
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(read(judged + "/a.mov"), bytesOf("a.mov"));
        QCOMPARE(run.outcomeOf(items[0].id), FileJobOutcome::succeeded);
        for (const ExternalTransferItem &item : {items[1], items[2]}) {
            QCOMPARE(run.outcomeOf(item.id), FileJobOutcome::failed);
            QCOMPARE(run.item(item.id)->error->code, FileJobErrorCode::destinationChanged);
            QCOMPARE(read(item.source.url), bytesOf(item.source.name));
        }
    }

    void everyItemSkippedGivesNoRows()
    {
        const ExternalTransferItem a = makeItem("a.mov"), b = makeItem("b.mov");
        const Run run = transferItems({a, b}, TransferMode::move,
                                      {{a.id, ConflictResolution::skip}, {b.id, ConflictResolution::skip}});
        QVERIFY(run.results.isEmpty());
        QCOMPARE(run.outcomeOf(a.id), FileJobOutcome::skipped);
        QVERIFY(QFile::exists(m_from + "/a.mov"));
    }

    // The cancel set while the first file's data is copied (at its third
    // copy step, a chunk): that file fails with no partial copy, and the run
    // stops before the second.
    void cancelDuringACopyStopsTheRun()
    {
        const ExternalTransferItem a = makeItem("a.mov"), b = makeItem("b.mov");
        CancellationToken cancel;
        int copySteps = 0;
        platform::setFaultInjectorForTesting([&](platform::FileOperation op) {
            if (op == platform::FileOperation::copy && ++copySteps == 3)
                cancel.cancel();
            return 0;
        });
        test::FakeClock clock;
        const Run run = QCoro::waitFor(transfer({a, b}, m_to, TransferMode::backup, {}, {}, FileJobControl{cancel}, &clock));
        platform::setFaultInjectorForTesting({});
        QCOMPARE(run.results.size(), 1);
        QVERIFY(!run.results[0].success);
        QVERIFY(run.cancelled);
        QCOMPARE(read(m_from + "/a.mov"), bytesOf("a.mov"));
        QVERIFY(!QFile::exists(m_to + "/a.mov"));
        QVERIFY(!QFile::exists(m_to + "/b.mov"));
        QCOMPARE(hiddenLeftovers(m_env->root()), QStringList());
    }

    // Every step failing in turn, for a copy and a move (on one volume and
    // across two fake ones), with and without a file to overwrite.
    void failureAtAnyStepLosesNothing_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<bool>("overwrite");
        QTest::addColumn<bool>("crossVolumes");
        QTest::addColumn<int>("step");
        const struct {
            TransferMode mode;
            bool overwrite, crossVolumes;
            const char *label;
        } cases[] = {{TransferMode::backup, false, false, "copy"},
                     {TransferMode::backup, true, false, "copy overwrite"},
                     {TransferMode::move, false, false, "move"},
                     {TransferMode::move, true, false, "move overwrite"},
                     {TransferMode::move, false, true, "move across volumes"}};
        for (const auto &c : cases) {
            const int steps = countSteps(c.mode, c.overwrite, c.crossVolumes);
            for (int step = 1; step <= steps; ++step)
                QTest::addRow("%s step %d", c.label, step) << c.mode << c.overwrite << c.crossVolumes << step;
        }
    }
    void failureAtAnyStepLosesNothing()
    {
        QFETCH(TransferMode, mode);
        QFETCH(bool, overwrite);
        QFETCH(bool, crossVolumes);
        QFETCH(int, step);
        const ExternalTransferItem item = makeItem("a.mov");
        if (overwrite)
            writeFile(m_to + "/a.mov", "older");
        QHash<QUuid, ConflictResolution> choices;
        if (overwrite)
            choices.insert(item.id, ConflictResolution::overwrite);
        Run run;
        {
            test::FaultPlan plan(std::nullopt, step);
            plan.setRenamesCrossVolumes(crossVolumes);
            run = transferItems({item}, mode, choices);
            QVERIFY(plan.fired());
        }
        const bool atOld = read(m_from + "/a.mov") == bytesOf("a.mov");
        const bool atNew = read(m_to + "/a.mov") == bytesOf("a.mov");
        QVERIFY2(atOld || atNew, "the file's bytes are gone");
        if (run.results.value(0).success) {
            QVERIFY(atNew);
        } else {
            QVERIFY(atOld);
            if (overwrite)
                QCOMPARE(read(m_to + "/a.mov"), QByteArray("older"));
            else
                QVERIFY(!QFile::exists(m_to + "/a.mov") || atNew);
        }
        QStringList leftovers = hiddenLeftovers(m_env->root());
        if (run.results.value(0).success)
            leftovers.removeIf([](const QString &p) { return p.contains(".rc-replaced-"); });
        QCOMPARE(leftovers, QStringList());
    }

    void conflictsKeepTheItemId()
    {
        const ExternalTransferItem a = makeItem("a.mov"), b = makeItem("b.mov");
        writeFile(m_to + "/b.mov", "12");
        const auto conflicts = detectConflicts({a, b}, m_to);
        QCOMPARE(conflicts.size(), 1);
        QCOMPARE(conflicts[0].id, b.id);
        QCOMPARE(conflicts[0].existingFileSize, 2);
        QCOMPARE(conflicts[0].destinationURL, m_to + "/b.mov");
    }

    // Each item meets its own fault in one run: the result names every item
    // once, in order, with how it ended; a cancel in the middle of a copy
    // leaves that item and the rest undone (their files where they were),
    // none of them failed.
    void theResultTellsHowEachItemEnded_data()
    {
        QTest::addColumn<TransferMode>("mode");
        QTest::addColumn<QString>("faults"); // per item: ok, copyFault, missing, skip, cancel
        QTest::addColumn<QString>("outcomes");
        QTest::newRow("copies: one fails, one is missing, one skipped")
            << TransferMode::backup << "ok copyFault missing skip ok" << "succeeded failed failed skipped succeeded";
        QTest::newRow("copies: a cancel in the third copy")
            << TransferMode::backup << "ok copyFault cancel ok" << "succeeded failed undone undone";
        QTest::newRow("moves across volumes: a cancel in the last copy")
            << TransferMode::move << "ok skip copyFault cancel" << "succeeded skipped failed undone";
    }
    void theResultTellsHowEachItemEnded()
    {
        QFETCH(TransferMode, mode);
        QFETCH(QString, faults);
        QFETCH(QString, outcomes);
        const QStringList fault = faults.split(u' ');
        QList<ExternalTransferItem> items;
        QList<QUuid> ids;
        QHash<QString, QString> faultAt; // destination file -> its fault
        QHash<QUuid, ConflictResolution> choices;
        for (qsizetype i = 0; i < fault.size(); ++i) {
            items.append(makeItem(QStringLiteral("clip%1.mov").arg(i)));
            ids.append(items.last().id);
            faultAt.insert(m_to + "/" + items.last().source.name, fault[i]);
            if (fault[i] == "missing")
                QFile::remove(items.last().source.url);
            if (fault[i] == "skip")
                choices.insert(items.last().id, ConflictResolution::skip);
        }
        CancellationToken cancel;
        test::FaultPlan plan;
        plan.setRenamesCrossVolumes(mode == TransferMode::move);
        plan.setHook([&](const platform::FaultPoint &point) {
            if (point.operation != platform::FileOperation::copy || point.step != platform::FaultStep::open)
                return 0;
            const QString what = faultAt.value(point.path);
            if (what == "cancel")
                cancel.cancel();
            return what == "copyFault" ? EIO : 0;
        });
        test::FakeClock clock;
        const Run run = QCoro::waitFor(transfer(items, m_to, mode, choices, {}, FileJobControl{cancel}, &clock));
        test::verifyJobShape(run, ids, outcomes);
        if (QTest::currentTestFailed())
            return;
        for (qsizetype i = 0; i < items.size(); ++i) {
            const ExternalTransferItem &item = items[i];
            const FileJobItem &ended = run.items[i];
            QCOMPARE(ended.path, item.source.url);
            const QString copy = m_to + "/" + item.source.name;
            const QByteArray bytes = bytesOf(item.source.name);
            if (ended.outcome == FileJobOutcome::succeeded) {
                QCOMPARE(read(copy), bytes);
                QCOMPARE(QFile::exists(item.source.url), mode != TransferMode::move);
                continue;
            }
            QVERIFY(!QFile::exists(copy));
            if (fault[i] == "missing") {
                QCOMPARE(ended.error->code, FileJobErrorCode::sourceMissing);
                continue;
            }
            if (ended.outcome == FileJobOutcome::failed)
                QCOMPARE(ended.error->code, FileJobErrorCode::copyFailed);
            QCOMPARE(read(item.source.url), bytes); // failed, skipped, undone: the file is where it was
        }
        QCOMPARE(hiddenLeftovers(m_env->root()), QStringList());
    }

private:
    ExternalTransferItem makeItem(const QString &name)
    {
        writeFile(m_from + "/" + name, bytesOf(name));
        ExternalSourceFile source;
        source.id = QUuid::createUuid();
        source.url = m_from + "/" + name;
        source.name = name;
        source.sizeBytes = bytesOf(name).size();
        return ExternalTransferItem::queued(source);
    }

    Run transferItems(const QList<ExternalTransferItem> &items, TransferMode mode,
                      const QHash<QUuid, ConflictResolution> &choices = {}, QString destination = {},
                      QList<TransferFileStatus::Kind> *statuses = nullptr)
    {
        test::FakeClock clock;
        ItemStatusCallback onStatus = [&](const ExternalTransferItem &, const TransferFileStatus &s) {
            if (statuses)
                statuses->append(s.kind);
        };
        return QCoro::waitFor(transfer(items, destination.isEmpty() ? m_to : destination, mode, choices, onStatus,
                                       FileJobControl{}, &clock));
    }

    int countSteps(TransferMode mode, bool overwrite, bool crossVolumes)
    {
        init();
        const ExternalTransferItem item = makeItem("a.mov");
        QHash<QUuid, ConflictResolution> choices;
        if (overwrite) {
            writeFile(m_to + "/a.mov", "older");
            choices.insert(item.id, ConflictResolution::overwrite);
        }
        test::FaultPlan counting;
        counting.setRenamesCrossVolumes(crossVolumes);
        transferItems({item}, mode, choices);
        const int steps = counting.steps();
        cleanup();
        return steps;
    }

    std::unique_ptr<test::TestEnvironment> m_env;
    QString m_from, m_to;
};

QTEST_GUILESS_MAIN(TestExternalTransfer)
#include "tst_externaltransfer.moc"
