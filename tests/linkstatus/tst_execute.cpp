#include "LinkStatusTesting.h"

#include "core/Localizable.h"
#include "linkstatus/CandidateProbes.h"
#include "linkstatus/SameFileCheck.h"
#include "platform/SymbolicLink.h"
#include "relink/CandidateSearch.h"
#include "support/FileJobShape.h"

#include <QTest>

using namespace rc;
using namespace rc::test;

namespace {

constexpr qint64 kLarge = 1200000; // beyond both fingerprint samples

// A library link at <library>/Media/<name> pointing at `target`.
LinkStatusEntry libraryLink(LinkStatusRig &rig, const QString &name, const QString &target,
                            const QList<FileLocation> &others, qint64 size)
{
    LinkStatusEntry row = linkEntry(name, target, others, size);
    row.file.url = rig.library + "/Media/" + name;
    QDir().mkpath(rig.library + "/Media");
    QFile::link(target, row.file.url);
    return row;
}

QString linkTargetOf(const QString &path)
{
    return platform::symbolicLinkDestination(path).value_or(QString());
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void flipByteAt(const QString &path, qint64 at)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.seek(at);
    char c = 0;
    file.getChar(&c);
    file.seek(at);
    file.putChar(char(c ^ 0x5a));
}

} // namespace

class ExecuteTest : public QObject
{
    Q_OBJECT

private slots:
    // ---- probe ----

    void probes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<int>("result");
        QTest::newRow("fits") << "file" << qint64(5000) << int(CandidateExecutability::executable);
        QTest::newRow("4096 not compared") << "file" << qint64(4096) << int(CandidateExecutability::executable);
        QTest::newRow("4097 compared") << "file" << qint64(4097) << int(CandidateExecutability::sizeMismatch);
        QTest::newRow("unknown size") << "file" << qint64(0) << int(CandidateExecutability::executable);
        QTest::newRow("missing") << "missing" << qint64(5000) << int(CandidateExecutability::missing);
        QTest::newRow("link") << "link" << qint64(5000) << int(CandidateExecutability::isSymlink);
        QTest::newRow("dangling link") << "dangling" << qint64(5000) << int(CandidateExecutability::missing);
        QTest::newRow("audio for video") << "audio" << qint64(5000) << int(CandidateExecutability::incompatibleType);
    }
    void probes()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, expected);
        QFETCH(int, result);
        TestEnvironment env;
        const QString real = writePattern(env.root() + "/c/clip.mov", 5000);
        QString path = real;
        if (kind == "missing") {
            path = env.root() + "/c/none.mov";
        } else if (kind == "link") {
            path = env.root() + "/c/alias.mov";
            QVERIFY(QFile::link(real, path));
        } else if (kind == "dangling") {
            path = env.root() + "/c/dangling.mov";
            QVERIFY(QFile::link(env.root() + "/c/none.mov", path));
        } else if (kind == "audio") {
            path = writePattern(env.root() + "/c/clip.wav", 5000);
        }
        FCPMediaFile file;
        file.mediaType = MediaKind::video;
        const QHash<QUuid, CandidateExecutability> results =
            probeAll({ExecutableProbe{QUuid::createUuid(), file, path, expected}});
        QCOMPARE(int(results.cbegin().value()), result);
    }

    void manyProbesGiveOneAnswerEach()
    {
        TestEnvironment env;
        QList<ExecutableProbe> probes;
        for (int i = 0; i < 20; ++i)
            probes.append({QUuid::createUuid(), FCPMediaFile{}, env.root() + "/none" + QString::number(i) + ".mov", 0});
        QCOMPARE(probeAll(probes).size(), 20);
    }

    // ---- same-file checks ----

    void sameFileChecks_data()
    {
        QTest::addColumn<QString>("candidateName");
        QTest::addColumn<bool>("sameContent");
        QTest::addColumn<bool>("withTarget");
        QTest::addColumn<double>("expectedDuration");
        QTest::addColumn<double>("measured");
        QTest::addColumn<int>("verdict");
        using V = SameFileVerification;
        QTest::newRow("same") << "clip.mov" << true << true << 0.0 << 0.0 << int(V::same);
        QTest::newRow("name in other case") << "CLIP.MOV" << true << true << 0.0 << 0.0 << int(V::same);
        QTest::newRow("other content") << "clip.mov" << false << true << 0.0 << 0.0 << int(V::contentMismatch);
        QTest::newRow("other name") << "clip2.mov" << true << true << 0.0 << 0.0 << int(V::nameMismatch);
        QTest::newRow("gone target, 12.5 for 12.0") << "clip.mov" << false << false << 12.0 << 12.5 << int(V::same);
        QTest::newRow("gone target, 12.6 for 12.0") << "clip.mov" << false << false << 12.0 << 12.6
                                                    << int(V::durationMismatch);
        QTest::newRow("gone target, no duration") << "clip.mov" << false << false << 0.0 << 30.0 << int(V::same);
    }
    void sameFileChecks()
    {
        QFETCH(QString, candidateName);
        QFETCH(bool, sameContent);
        QFETCH(bool, withTarget);
        QFETCH(double, expectedDuration);
        QFETCH(double, measured);
        QFETCH(int, verdict);
        TestEnvironment env;
        const QString target = writePattern(env.root() + "/t/clip.mov", 8000);
        const QString candidate = writePattern(env.root() + "/c/" + candidateName, 8000, sameContent ? 0 : 9);
        SameFileCheckInputs inputs;
        inputs.candidatePath = candidate;
        inputs.expectedName = "clip.mov";
        inputs.expectedSize = 8000;
        if (withTarget)
            inputs.currentTarget = target;
        if (expectedDuration > 0)
            inputs.expectedDuration = expectedDuration;
        inputs.measuredDuration = measured;
        QCOMPARE(int(verifySameFile(inputs)), verdict);
        QCOMPARE(sameFileFailureMessageKey(SameFileVerification::durationMismatch),
                 sameFileFailureMessageKey(SameFileVerification::contentMismatch));
    }

    // The sampled fingerprint reads the start and the end only; a difference
    // in the middle must still keep the original.
    void fullContentDecidesExternalizing_data()
    {
        QTest::addColumn<qint64>("flipAt"); // -1: identical
        QTest::addColumn<bool>("identical");
        QTest::newRow("identical") << qint64(-1) << true;
        QTest::newRow("differs in the middle") << kLarge / 2 << false;
        QTest::newRow("differs at the start") << qint64(10) << false;
    }
    void fullContentDecidesExternalizing()
    {
        QFETCH(qint64, flipAt);
        QFETCH(bool, identical);
        LinkStatusRig rig;
        const QString original = writePattern(rig.library + "/Media/o.mov", kLarge);
        const QString copy = writePattern(rig.media() + "/C/o.mov", kLarge);
        if (flipAt >= 0)
            flipByteAt(copy, flipAt);
        QCOMPARE(haveIdenticalContent(original, copy, CancellationToken::none()), identical);
        LinkStatusEntry row = originalEntry("o.mov", original, {locationOf("Media", copy)}, kLarge);
        row.selectedLocationIndex = 0;
        rig.model->setLinkStatusEntries({row});
        QCoro::waitFor(rig.linkStatus->executeLinkStatusChanges(false, RelinkMode::externalize));
        const LinkStatusEntry &after = rig.state().linkStatusEntries[0];
        QCOMPARE(after.status.is(RelinkEntryStatus::Kind::completed), identical);
        QCOMPARE(platform::isSymbolicLink(original), identical);
        if (identical) {
            QCOMPARE(linkTargetOf(original), copy);
            QCOMPARE(after.currentTargetPath, copy);
        } else {
            QCOMPARE(contentOf(original).size(), kLarge);
        }
        QVERIFY(QFileInfo::exists(copy));
    }

    // A cancel is read before each original: those not reached stay in the
    // library as they were, their rows ready to run again; the result and
    // the relink result name only what was done.
    void aCancelStopsExternalizingBetweenFiles_data()
    {
        QTest::addColumn<int>("cancelAt"); // the progress report that cancels
        QTest::addColumn<int>("done");
        QTest::newRow("before the first file") << 0 << 0;
        QTest::newRow("after the first file") << 1 << 1;
        QTest::newRow("before the last file") << 2 << 2;
        QTest::newRow("never") << 99 << 3;
    }
    void aCancelStopsExternalizingBetweenFiles()
    {
        QFETCH(int, cancelAt);
        QFETCH(int, done);
        LinkStatusRig rig;
        QStringList originals, copies;
        QList<LinkStatusEntry> rows;
        for (const char *name : {"o1.mov", "o2.mov", "o3.mov"}) {
            originals << writePattern(rig.library + "/Media/" + name, 9000, 3);
            copies << writePattern(rig.media() + "/C/" + name, 9000, 3);
            LinkStatusEntry row = originalEntry(name, originals.last(), {locationOf("Media", copies.last())}, 9000);
            row.selectedLocationIndex = 0;
            rows << row;
        }
        rig.model->setLinkStatusEntries(rows);
        FileJobControl job;
        job.cancel = CancellationToken();
        job.onProgress = [&](const FileJobProgress &p) {
            const qint64 at = p.done;
            QCOMPARE(p.total, 3);
            QCOMPARE(p.unit, FileJobUnit::files);
            if (at == cancelAt)
                job.cancel.cancel();
        };
        const FileJobResult run =
            QCoro::waitFor(rig.linkStatus->executeLinkStatusChanges(false, RelinkMode::externalize, job));
        QCOMPARE(run.cancelled, done < 3);
        const RelinkResult relinked = rig.linkStatus->makeLinkStatusRelinkResult();
        for (int i = 0; i < 3; ++i) {
            const bool reached = i < done;
            QCOMPARE(run.outcomeOf(rows[i].id), reached ? FileJobOutcome::succeeded : FileJobOutcome::undone);
            QCOMPARE(platform::isSymbolicLink(originals[i]), reached);
            QCOMPARE(contentOf(reached ? copies[i] : originals[i]).size(), 9000);
            QCOMPARE(relinked.externalizedFileIds.contains(rows[i].id), reached);
            const LinkStatusEntry &after = rig.state().linkStatusEntries[i];
            QCOMPARE(after.status.is(RelinkEntryStatus::Kind::completed), reached);
            QCOMPARE(after.status.is(RelinkEntryStatus::Kind::relinking), false);
        }
    }

    void oneRunExternalizesAndRepointsAndCounts()
    {
        LinkStatusRig rig;
        const QString target = writePattern(rig.media() + "/A/a.mov", 9000);
        const QString copy = writePattern(rig.media() + "/B/a.mov", 9000);
        LinkStatusEntry link = libraryLink(rig, "a.mov", target, {locationOf("Media", copy)}, 9000);
        link.selectedLocationIndex = 1;
        const QString original = writePattern(rig.library + "/Media/o.mov", 9000, 4);
        const QString external = writePattern(rig.media() + "/C/o.mov", 9000, 4);
        LinkStatusEntry orig = originalEntry("o.mov", original, {locationOf("Media", external)}, 9000);
        orig.selectedLocationIndex = 0;
        LinkStatusEntry refused = libraryLink(rig, "r.mov", writePattern(rig.media() + "/A/r.mov", 9000),
                                              {locationOf("Media", rig.media() + "/gone/r.mov")}, 9000);
        refused.selectedLocationIndex = 1;
        LinkStatusEntry outOfRange = libraryLink(rig, "x.mov", writePattern(rig.media() + "/A/x.mov", 10), {}, 10);
        outOfRange.selectedLocationIndex = 5;
        rig.model->setLinkStatusEntries({link, orig, refused, outOfRange});
        rig.model->publish(&AutoRelinkViewState::selectedVolumeBarName, std::optional<QString>("Media"),
                           AutoRelinkField::selectedVolumeBarName);
        QCoro::waitFor(rig.linkStatus->executeLinkStatusChanges(false, RelinkMode::linkStatus));
        const QList<LinkStatusEntry> &rows = rig.state().linkStatusEntries;
        QVERIFY(rows[0].status.is(RelinkEntryStatus::Kind::completed));
        QCOMPARE(linkTargetOf(link.file.url), copy);
        QCOMPARE(rows[0].currentLocationIndex, 1);
        QVERIFY(rows[1].status.is(RelinkEntryStatus::Kind::completed));
        QCOMPARE(linkTargetOf(original), external);
        QVERIFY(rows[2].status.is(RelinkEntryStatus::Kind::failed));
        QCOMPARE(rows[2].status.message, localized("link_status_missing_file_title"));
        QVERIFY(rows[3].status.is(RelinkEntryStatus::Kind::pending));
        QCOMPARE(rig.state().lastExecutedCompletedCount, 2);
        QCOMPARE(rig.state().lastExecutedFailedCount, 1);
        QVERIFY(!rig.state().selectedVolumeBarName);
        QVERIFY(!rig.state().isExecutingLinkStatus);
        QCOMPARE(rig.state().linkStatusProgress, (Progress{3, 4}));
        QCOMPARE(rig.relink.events.last().second.value("changed_count").toInt(), 4);

        const RelinkResult result = rig.linkStatus->makeLinkStatusRelinkResult();
        QCOMPARE(result.relinkedFileIds, QSet<QUuid>{link.id});
        QCOMPARE(result.externalizedFileIds, QSet<QUuid>{orig.id});
        QCOMPARE(result.newTargetPaths.value(link.id), copy);
        QCOMPARE(result.newTargetPaths.value(orig.id), external);
        QVERIFY(!result.newTargetPaths.contains(refused.id));
    }

    // One run over rows that each end their own way: the result names every
    // row it takes once, in order, with how it ended. A link that cannot be
    // made brings the original back from the trash, and a copy renamed for
    // a link that cannot be turned gets its own name back: rolled back.
    void theResultTellsHowEachRowEnded_data()
    {
        QTest::addColumn<RelinkMode>("mode");
        QTest::addColumn<QString>("rows"); // per row: ok, differs (other content), renamed (a suffixed copy), faulted
        QTest::addColumn<int>("linkStep"); // the link step that fails, counted over the run
        QTest::addColumn<QString>("outcomes");
        // An externalized original asks one link step: the link made beside it.
        QTest::newRow("externalize: one copy differs, one link cannot be made")
            << RelinkMode::externalize << "ok differs faulted" << 2 << "succeeded failed rolledBack";
        // A turned link asks two: the new link made beside it, and the swap.
        QTest::newRow("media change: one copy differs, one renamed copy is put back")
            << RelinkMode::mediaChange << "ok differs renamed" << 4 << "succeeded failed rolledBack";
    }
    void theResultTellsHowEachRowEnded()
    {
        QFETCH(RelinkMode, mode);
        QFETCH(QString, rows);
        QFETCH(int, linkStep);
        QFETCH(QString, outcomes);
        const QStringList kind = rows.split(u' ');
        LinkStatusRig rig;
        const bool originals = mode == RelinkMode::externalize;
        QList<LinkStatusEntry> entries;
        QList<QUuid> ids;
        QStringList before; // what each row's library entry leads to before the run
        QStringList copies;
        for (qsizetype i = 0; i < kind.size(); ++i) {
            const QString name = QStringLiteral("clip%1.mov").arg(i);
            const QString copy = writePattern(rig.media() + "/B/" + (kind[i] == "renamed" ? QStringLiteral("clip%1 (fcp1).mov").arg(i) : name),
                                              9000, kind[i] == "differs" ? 3 : 0);
            LinkStatusEntry row;
            if (originals) {
                row = originalEntry(name, writePattern(rig.library + "/Media/" + name, 9000), {locationOf("Media", copy)}, 9000);
                row.selectedLocationIndex = 0;
                before.append(row.file.url);
            } else {
                const QString target = writePattern(rig.media() + "/A/" + name, 9000);
                row = libraryLink(rig, name, target, {locationOf("Media", copy)}, 9000);
                if (kind[i] == "renamed")
                    row.allLocationModes[1] = CandidateMatchingMode::normalizedName;
                row.selectedLocationIndex = 1;
                before.append(target);
            }
            entries.append(row);
            ids.append(row.id);
            copies.append(copy);
        }
        rig.model->setLinkStatusEntries(entries);
        FileJobResult run;
        {
            test::FaultPlan plan(platform::FileOperation::link, linkStep);
            run = QCoro::waitFor(rig.linkStatus->executeLinkStatusChanges(false, mode));
            QVERIFY(plan.fired());
        }
        test::verifyJobShape(run, ids, outcomes);
        if (QTest::currentTestFailed())
            return;
        const QList<LinkStatusEntry> &after = rig.state().linkStatusEntries;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const FileJobItem &item = run.items[i];
            QCOMPARE(item.path, entries[i].file.url);
            QVERIFY(QFileInfo::exists(copies[i])); // every copy keeps its own name, or the one it took
            if (item.outcome == FileJobOutcome::succeeded) {
                QVERIFY(after[i].status.is(RelinkEntryStatus::Kind::completed));
                QCOMPARE(linkTargetOf(entries[i].file.url), copies[i]);
                continue;
            }
            QVERIFY(after[i].status.is(RelinkEntryStatus::Kind::failed));
            QCOMPARE(item.error->text, after[i].status.message);
            QCOMPARE(localized(item.error->textKey), item.error->text);
            QCOMPARE(item.error->code, kind[i] == "differs" ? FileJobErrorCode::notVerified : FileJobErrorCode::linkFailed);
            // The library's entry is as it was: the original itself, or the link to its old target.
            if (originals)
                QCOMPARE(contentOf(entries[i].file.url).size(), 9000);
            else
                QCOMPARE(linkTargetOf(entries[i].file.url), before[i]);
        }
        QCOMPARE(rig.state().lastExecutedFailedCount,
                 int(run.count(FileJobOutcome::failed) + run.count(FileJobOutcome::rolledBack)));
    }

    // With a search set, a run applies only the changed rows the search
    // shows (blanks around it and the letter case do not count); a changed
    // row it hides keeps its link.
    void aSearchLimitsTheRunToTheRowsItShows_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("applied");
        QTest::newRow("no search") << "" << QStringList{"shot.mov", "other.mov"};
        QTest::newRow("one row shown") << "shot" << QStringList{"shot.mov"};
        QTest::newRow("blanks and letter case") << "  SHOT\t" << QStringList{"shot.mov"};
        QTest::newRow("nothing shown") << "nothing" << QStringList{};
    }
    void aSearchLimitsTheRunToTheRowsItShows()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, applied);
        LinkStatusRig rig;
        QList<LinkStatusEntry> rows;
        QHash<QString, std::pair<QString, QString>> places; // name: its target, its copy
        for (const QString name : {QStringLiteral("shot.mov"), QStringLiteral("other.mov")}) {
            const QString target = writePattern(rig.media() + "/A/" + name, 9000);
            const QString copy = writePattern(rig.media() + "/B/" + name, 9000);
            LinkStatusEntry row = libraryLink(rig, name, target, {locationOf("Media", copy)}, 9000);
            row.selectedLocationIndex = 1;
            rows.append(row);
            places.insert(name, {target, copy});
        }
        rig.model->setLinkStatusEntries(rows);
        rig.model->setSearchText(search);
        QCoro::waitFor(rig.linkStatus->executeLinkStatusChanges(false, RelinkMode::linkStatus));
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const QString name = rows[i].file.name;
            const bool isApplied = applied.contains(name);
            QCOMPARE(linkTargetOf(rows[i].file.url), isApplied ? places[name].second : places[name].first);
            const LinkStatusEntry &after = rig.state().linkStatusEntries[i];
            QCOMPARE(after.status.is(RelinkEntryStatus::Kind::completed), isApplied);
            QCOMPARE(after.currentLocationIndex, isApplied ? 1 : 0);
        }
        QCOMPARE(rig.state().lastExecutedCompletedCount, int(applied.size()));
    }

    void nothingChosenDoesNothing()
    {
        LinkStatusRig rig;
        LinkStatusEntry link = linkEntry("a.mov", rig.media() + "/a.mov", {locationOf("Media", rig.media() + "/b.mov")});
        link.selectedLocationIndex = 1;
        rig.model->setLinkStatusEntries({link, linkEntry("b.mov", rig.media() + "/b.mov")});
        QCoro::waitFor(rig.linkStatus->executeLinkStatusChanges(false, RelinkMode::externalize));
        QVERIFY(rig.relink.events.isEmpty());
        QVERIFY(rig.state().linkStatusEntries[0].status.is(RelinkEntryStatus::Kind::pending));
    }

    // A copy found under another name is proven before it takes the
    // library's name; one that fails keeps its own name.
    void renamesFollowVerification_data()
    {
        QTest::addColumn<bool>("sameContent");
        QTest::newRow("same content: renamed and linked") << true;
        QTest::newRow("other content: left as it was") << false;
    }
    void renamesFollowVerification()
    {
        QFETCH(bool, sameContent);
        LinkStatusRig rig;
        const QString target = writePattern(rig.media() + "/A/a.mov", 9000);
        const QString suffixed = writePattern(rig.media() + "/B/a (fcp1).mov", 9000, sameContent ? 0 : 3);
        LinkStatusEntry link = libraryLink(rig, "a.mov", target, {locationOf("Media", suffixed)}, 9000);
        link.allLocationModes[1] = CandidateMatchingMode::normalizedName;
        link.selectedLocationIndex = 1;
        rig.model->setLinkStatusEntries({link});
        QCoro::waitFor(rig.linkStatus->executeLinkStatusChanges(false, RelinkMode::mediaChange));
        const LinkStatusEntry &after = rig.state().linkStatusEntries[0];
        const QString renamed = rig.media() + "/B/a.mov";
        if (sameContent) {
            QVERIFY(after.status.is(RelinkEntryStatus::Kind::completed));
            QCOMPARE(after.currentTargetPath, renamed);
            QCOMPARE(after.allLocations[1].absolutePath, renamed);
            QCOMPARE(linkTargetOf(link.file.url), renamed);
            QCOMPARE(rig.linkStatus->makeLinkStatusRelinkResult().newTargetPaths.value(link.id), renamed);
        } else {
            QVERIFY(after.status.is(RelinkEntryStatus::Kind::failed));
            QCOMPARE(after.status.message, localized("link_status_candidate_content_mismatch"));
            QVERIFY(rig.operations.renames.isEmpty());
            QVERIFY(QFileInfo::exists(suffixed));
            QVERIFY(!QFileInfo::exists(renamed));
            QCOMPARE(linkTargetOf(link.file.url), target);
        }
    }

    // The link is turned only while it reads what the copy was proven
    // against: one another program re-points while the copy takes its name
    // keeps the new text, and the copy gets its own name back.
    void aLinkRepointedMeanwhileKeepsItsNewTarget_data()
    {
        QTest::addColumn<QString>("meanwhile"); // what the link reads once the copy is renamed
        QTest::addColumn<bool>("turned");
        QTest::newRow("nothing changed") << "" << true;
        QTest::newRow("another spelling of the same place") << "/A/./a.mov" << true;
        QTest::newRow("re-pointed to another file") << "/C/a.mov" << false;
    }
    void aLinkRepointedMeanwhileKeepsItsNewTarget()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, turned);
        LinkStatusRig rig;
        const QString target = writePattern(rig.media() + "/A/a.mov", 9000);
        const QString suffixed = writePattern(rig.media() + "/B/a (fcp1).mov", 9000);
        writePattern(rig.media() + "/C/a.mov", 9000, 5);
        LinkStatusEntry link = libraryLink(rig, "a.mov", target, {locationOf("Media", suffixed)}, 9000);
        link.allLocationModes[1] = CandidateMatchingMode::normalizedName;
        link.selectedLocationIndex = 1;
        rig.model->setLinkStatusEntries({link});
        const QString now = rig.media() + meanwhile;
        if (!meanwhile.isEmpty())
            rig.operations.whileRenaming = [&] {
                QFile::remove(link.file.url);
                QFile::link(now, link.file.url);
            };
        QCoro::waitFor(rig.linkStatus->executeLinkStatusChanges(false, RelinkMode::mediaChange));
        const LinkStatusEntry &after = rig.state().linkStatusEntries[0];
        const QString renamed = rig.media() + "/B/a.mov";
        QCOMPARE(after.status.is(RelinkEntryStatus::Kind::completed), turned);
        QCOMPARE(QFileInfo(link.file.url).symLinkTarget(), turned ? renamed : QFileInfo(now).absoluteFilePath());
        QCOMPARE(QFileInfo::exists(suffixed), !turned);
    }

    // A step of the disk change fails: the row fails and the library is as
    // it was (the original back in place, the old link kept), the copy untouched.
    void aFailingStepLeavesTheLibraryConsistent_data()
    {
        QTest::addColumn<bool>("externalize");
        QTest::addColumn<int>("operation");
        QTest::addColumn<bool>("renamed"); // the copy was found under another name
        QTest::newRow("externalize: the link cannot be made") << true << int(platform::FileOperation::link) << false;
        QTest::newRow("externalize: the trash fails") << true << int(platform::FileOperation::trash) << false;
        QTest::newRow("externalize of a renamed copy: the link fails") << true << int(platform::FileOperation::link)
                                                                       << true;
        QTest::newRow("media change: the swap fails") << false << int(platform::FileOperation::link) << false;
        QTest::newRow("media change to a renamed copy: the swap fails") << false << int(platform::FileOperation::link)
                                                                        << true;
    }
    void aFailingStepLeavesTheLibraryConsistent()
    {
        QFETCH(bool, externalize);
        QFETCH(int, operation);
        QFETCH(bool, renamed);
        LinkStatusRig rig;
        LinkStatusEntry row;
        QString original, copy, target;
        if (externalize) {
            original = writePattern(rig.library + "/Media/o.mov", 9000);
            copy = writePattern(rig.media() + (renamed ? "/C/o (fcp1).mov" : "/C/o.mov"), 9000);
            row = originalEntry("o.mov", original, {locationOf("Media", copy)}, 9000);
            row.selectedLocationIndex = 0;
        } else {
            target = writePattern(rig.media() + "/A/a.mov", 9000);
            copy = writePattern(rig.media() + (renamed ? "/B/a (fcp1).mov" : "/B/a.mov"), 9000);
            row = libraryLink(rig, "a.mov", target, {locationOf("Media", copy)}, 9000);
            row.selectedLocationIndex = 1;
        }
        if (renamed)
            row.allLocationModes[row.selectedLocationIndex] = CandidateMatchingMode::normalizedName;
        rig.model->setLinkStatusEntries({row});
        {
            FaultPlan plan(platform::FileOperation(operation), 1);
            QCoro::waitFor(rig.linkStatus->executeLinkStatusChanges(false, RelinkMode::linkStatus));
            QVERIFY(plan.fired());
        }
        const LinkStatusEntry &after = rig.state().linkStatusEntries[0];
        QVERIFY(after.status.is(RelinkEntryStatus::Kind::failed));
        QCOMPARE(after.currentLocationIndex, row.currentLocationIndex);
        QCOMPARE(after.currentTargetPath, row.currentTargetPath);
        QCOMPARE(contentOf(copy).size(), 9000); // under its own name again
        QCOMPARE(rig.operations.renames.size(), renamed ? 2 : 0);
        if (externalize) {
            QVERIFY(!platform::isSymbolicLink(original));
            QCOMPARE(contentOf(original), contentOf(copy));
        } else {
            QCOMPARE(linkTargetOf(row.file.url), target);
        }
        QCOMPARE(rig.state().lastExecutedFailedCount, 1);
    }
};

QTEST_GUILESS_MAIN(ExecuteTest)
#include "tst_execute.moc"
