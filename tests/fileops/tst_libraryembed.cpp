// Embedding linked media into a library: which drops the queue refuses, the
// run over the links, the deletion of the external files, and every step of
// one embedding failing in turn.

#include "fileops/LibraryEmbedValidator.h"
#include "fileops/LibrarySymlinkEmbedService.h"
#include "platform/SymbolicLink.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/StorageFacade.h"
#include "storage/P2RestartProfiler.h"
#include "support/FakeClock.h"
#include "support/FakeVolumeInfo.h"
#include "support/FaultPlan.h"
#include "support/FileJobShape.h"
#include "support/StoredLibraryFile.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <cstdio>

using namespace rc;
using Service = LibrarySymlinkEmbedService;
using Reason = LibraryEmbedRejectReason;

namespace {

QByteArray bytesOf(const QString &name) { return (name + QStringLiteral(" media ")).toUtf8().repeated(20000); }

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

FCPMediaFile linkRecord(const QString &url, const std::optional<QString> &target, bool isLink = true)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = url;
    file.name = QFileInfo(url).fileName();
    file.isSymlink = isLink;
    file.symlinkTarget = target;
    file.sizeBytes = target ? bytesOf(QFileInfo(*target).fileName()).size() : -1;
    return file;
}

QStringList leftovers(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (const QString path = it.next(); path.contains(".rc-") || path.endsWith(".embed_tmp"))
            found.append(path);
    return found;
}

} // namespace

class TestLibraryEmbed : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_store = std::make_unique<FCPLibraryStorageManager>(m_clock, m_profiler);
        m_lib = m_env->root() + "/A/Lib.fcpbundle";
        m_media = m_lib + "/Event/Original Media";
        m_ext = m_env->root() + "/Drive";
        QDir().mkpath(m_media);
    }
    void cleanup()
    {
        m_store.reset();
        m_env.reset();
    }

    void resolvesDestinations_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("relative going up twice") << "/L/Lib.fcpbundle/E/Original Media/clip.mov" << "../../Media/clip.mov"
                                                 << "/L/Lib.fcpbundle/Media/clip.mov";
        QTest::newRow("absolute with dot pieces") << "/L/x.mov" << "/Volumes/A/./x/../clip.mov" << "/Volumes/A/clip.mov";
        QTest::newRow("no text") << "/L/x.mov" << "" << "";
    }
    void resolvesDestinations()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(QString, resolved);
        const auto result = LibraryEmbedValidator::resolvedTargetURL(
            linkRecord(link, target.isEmpty() ? std::nullopt : std::optional<QString>(target)));
        QCOMPARE(result.value_or(QString()), resolved);
    }

    void rejectsDropsInOrder_data()
    {
        QTest::addColumn<QString>("relativeLink"); // below the library
        QTest::addColumn<QString>("target");       // below the test root; empty: none
        QTest::addColumn<bool>("isLink");
        QTest::addColumn<bool>("queued");
        QTest::addColumn<int>("reason");           // -1: accepted
        QTest::newRow("accepted") << "Event/Original Media/a.mov" << "Drive/a.mov" << true << false << -1;
        QTest::newRow("in a subfolder of Original Media") << "Event/Original Media/Day 1/a.mov" << "Drive/a.mov" << true << false << -1;
        QTest::newRow("not a link, and queued") << "Event/Original Media/a.mov" << "Drive/a.mov" << false << true << int(Reason::notSymlink);
        QTest::newRow("no target") << "Event/Original Media/a.mov" << "" << true << false << int(Reason::noTarget);
        QTest::newRow("target missing") << "Event/Original Media/a.mov" << "Drive/gone.mov" << true << false << int(Reason::targetMissing);
        QTest::newRow("in the library root") << "a.mov" << "Drive/a.mov" << true << false << int(Reason::notUnderOriginalMedia);
        QTest::newRow("in an event, not Original Media") << "Event/a.mov" << "Drive/a.mov" << true << false << int(Reason::notUnderOriginalMedia);
        QTest::newRow("file named Original Media") << "Event/Original Media" << "Drive/a.mov" << true << false << int(Reason::notUnderOriginalMedia);
        QTest::newRow("folder named Original Media 2") << "Event/Original Media 2/a.mov" << "Drive/a.mov" << true << false << int(Reason::notUnderOriginalMedia);
        QTest::newRow("target inside the library") << "Event/Original Media/a.mov" << "A/Lib.fcpbundle/Shared/a.mov" << true << false << int(Reason::targetAlreadyInsideLibrary);
        QTest::newRow("target inside the library through a linked folder") << "Event/Original Media/a.mov" << "Shortcut/Shared/a.mov" << true << false << int(Reason::targetAlreadyInsideLibrary);
        QTest::newRow("target in a sibling sharing the name") << "Event/Original Media/a.mov" << "A/Lib.fcpbundle copy/a.mov" << true << false << int(Reason::targetAlreadyInsideLibrary);
        QTest::newRow("already queued") << "Event/Original Media/a.mov" << "Drive/a.mov" << true << true << int(Reason::alreadyQueued);
    }
    void rejectsDropsInOrder()
    {
        QFETCH(QString, relativeLink);
        QFETCH(QString, target);
        QFETCH(bool, isLink);
        QFETCH(bool, queued);
        QFETCH(int, reason);
        writeFile(m_ext + "/a.mov", "a");
        writeFile(m_lib + "/Shared/a.mov", "a");
        writeFile(m_env->root() + "/A/Lib.fcpbundle copy/a.mov", "a");
        QVERIFY(QFile::link(m_lib, m_env->root() + "/Shortcut"));
        const FCPMediaFile file = linkRecord(m_lib + "/" + relativeLink,
                                             target.isEmpty() ? std::nullopt : std::optional<QString>(m_env->root() + "/" + target),
                                             isLink);
        const auto result = LibraryEmbedValidator::rejectReason(file, m_lib, queued ? QSet<QUuid>{file.id} : QSet<QUuid>{});
        QCOMPARE(result ? int(*result) : -1, reason);
    }

    void libraryCaseMismatchFailsTheOriginalMediaTest()
    {
        const FCPMediaFile file = linkRecord(m_env->root() + "/A/lib.fcpbundle/Event/Original Media/a.mov", m_ext + "/a.mov");
        QVERIFY(!LibraryEmbedValidator::isInOriginalMedia(file, m_lib));
    }

    void externalStorage_data()
    {
        QTest::addColumn<bool>("withSettings");
        QTest::newRow("no settings file") << false;
        QTest::newRow("unreadable settings file") << true;
    }
    void externalStorage()
    {
        QFETCH(bool, withSettings);
        if (withSettings)
            writeFile(m_lib + "/Settings.plist", "not a property list");
        QVERIFY(!QCoro::waitFor(LibraryEmbedValidator::usesExternalMediaStorage(m_lib)));
    }

    void embedsCopiesInPlace()
    {
        const FCPMediaFile a = makeLink("a.mov");
        writeFile(m_ext + "/Sub/b.mov", bytesOf("b.mov"));
        QVERIFY(QFile::link("../../../../Drive/Sub/b.mov", m_media + "/b.mov"));
        const FCPMediaFile b = linkRecord(m_media + "/b.mov", QStringLiteral("../../../../Drive/Sub/b.mov"));
        writeFile(m_media + "/a.mov.embed_tmp", "leftover of an earlier run");
        const auto run = embed({a, b}, LibraryEmbedMode::copy);
        QCOMPARE(Service::succeededFileIDs(run.results).size(), 2);
        QCOMPARE(read(m_media + "/a.mov"), bytesOf("a.mov"));
        QCOMPARE(read(m_media + "/b.mov"), bytesOf("b.mov"));
        QVERIFY(!platform::isSymbolicLink(m_media + "/a.mov"));
        QCOMPARE(run.results[1].externalTargetPath, m_ext + "/Sub/b.mov");
        QVERIFY(QFile::exists(m_ext + "/a.mov"));
        QCOMPARE(leftovers(m_env->root()), QStringList());
    }

    void cancellation_data()
    {
        QTest::addColumn<int>("cancelAtCopyStep"); // 0: before the run
        QTest::addColumn<int>("results");
        QTest::addColumn<bool>("wasCancelled");
        QTest::addColumn<bool>("firstDeleted");
        QTest::newRow("before the first file") << 0 << 0 << true << false;
        QTest::newRow("while the first of two copies") << 3 << 1 << true << false;
        QTest::newRow("while the last copies") << 9 << 2 << false << true; // a.mov's 6 steps done, b.mov's third
    }
    void cancellation()
    {
        QFETCH(int, cancelAtCopyStep);
        QFETCH(int, results);
        QFETCH(bool, wasCancelled);
        QFETCH(bool, firstDeleted);
        const FCPMediaFile a = makeLink("a.mov"), b = makeLink("b.mov");
        CancellationToken cancel;
        if (cancelAtCopyStep == 0)
            cancel.cancel();
        int copySteps = 0;
        platform::setFaultInjectorForTesting([&](platform::FileOperation op) {
            if (op == platform::FileOperation::copy && ++copySteps == cancelAtCopyStep)
                cancel.cancel();
            return 0;
        });
        const auto run = embed({a, b}, LibraryEmbedMode::moveAndDelete, Service::PermanentDeletion::never, cancel);
        platform::setFaultInjectorForTesting({});
        QCOMPARE(run.results.size(), results);
        QCOMPARE(run.wasCancelled, wasCancelled);
        QCOMPARE(!QFile::exists(m_ext + "/a.mov"), firstDeleted);
        QVERIFY(QFile::exists(m_ext + "/b.mov"));
        QVERIFY(platform::isSymbolicLink(m_media + "/b.mov")); // its copy was cancelled
        QCOMPARE(leftovers(m_env->root()), QStringList());
    }

    void twoLinksToOneFileDeleteItOnce()
    {
        const FCPMediaFile a = makeLink("a.mov");
        QVERIFY(QFile::link(m_ext + "/a.mov", m_media + "/a copy.mov"));
        const FCPMediaFile again = linkRecord(m_media + "/a copy.mov", m_ext + "/a.mov");
        const auto run = embed({a, again}, LibraryEmbedMode::moveAndDelete);
        QCOMPARE(run.deletedPaths, QStringList{m_ext + "/a.mov"});
        QCOMPARE(read(m_media + "/a.mov"), bytesOf("a.mov"));
        QCOMPARE(read(m_media + "/a copy.mov"), bytesOf("a.mov"));
    }

    // The external file another library still links to stays; so does one
    // whose embedded copy no longer checks out.
    void keepsWhatIsStillNeeded_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::newRow("another library links to it") << "otherLibrary";
        QTest::newRow("another library links to it through a linked folder") << "otherThroughFolderLink";
        QTest::newRow("another library links to a link to it") << "otherThroughAlias";
        QTest::newRow("the embedded copy changed size") << "copyChanged";
    }
    void keepsWhatIsStillNeeded()
    {
        QFETCH(QString, case_);
        const FCPMediaFile a = makeLink("a.mov");
        QVERIFY(QFile::link(m_ext, m_env->root() + "/DriveLink"));
        QVERIFY(QFile::link("a.mov", m_ext + "/alias.mov"));
        const QHash<QString, QString> otherTarget{{"otherLibrary", m_ext + "/./a.mov"},
                                                  {"otherThroughFolderLink", m_env->root() + "/DriveLink/a.mov"},
                                                  {"otherThroughAlias", m_ext + "/alias.mov"}};
        StoredLibraryData own, other;
        own.symbolicLinkFiles = QList<FCPMediaFile>{a};
        other.symbolicLinkFiles = QList<FCPMediaFile>{linkRecord(m_env->root() + "/B.fcpbundle/E/Original Media/a.mov",
                                                                 otherTarget.value(case_, m_ext + "/z.mov"))};
        m_store->replaceAllLibraryData({{m_lib, own}, {m_env->root() + "/B.fcpbundle", other}});
        Service::Callbacks callbacks;
        if (case_ == "copyChanged")
            callbacks.onFileStatus = [&](const QUuid &, const TransferFileStatus &s) {
                if (s.kind == TransferFileStatus::Kind::completed)
                    writeFile(m_media + "/a.mov", "truncated");
            };
        const auto run = embed({a}, LibraryEmbedMode::moveAndDelete, Service::PermanentDeletion::always, {}, callbacks);
        QCOMPARE(run.keptInUsePaths, QStringList{m_ext + "/a.mov"});
        QVERIFY(run.deletedPaths.isEmpty());
        QCOMPARE(read(m_ext + "/a.mov"), bytesOf("a.mov"));
    }

    // Whether another library links to the file is read from every stored
    // record: while the store's file could not be read whole, a library it
    // did not give back may link to it, so no external file goes.
    void keepsEveryFileWhileTheStoredLibrariesAreNotAllKnown_data()
    {
        QTest::addColumn<QString>("storeFile");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("every record read") << "whole" << true;
        QTest::newRow("one record did not decode") << "oneRecordDamaged" << false;
        QTest::newRow("the file is no JSON object") << "garbage" << false;
        QTest::newRow("no file yet") << "none" << true;
    }
    void keepsEveryFileWhileTheStoredLibrariesAreNotAllKnown()
    {
        QFETCH(QString, storeFile);
        QFETCH(bool, deleted);
        const FCPMediaFile a = makeLink("a.mov");
        const StoredLibraryData own = test::storableRecord(m_lib, {a});
        // B's record links to a.mov, in a form this version cannot read.
        if (storeFile == "whole")
            QVERIFY(test::writeLibraryStoreFile({{m_lib, own}}));
        else if (storeFile == "oneRecordDamaged")
            QVERIFY(test::writeLibraryStoreFile({{m_lib, own}}, {m_env->root() + "/B.fcpbundle"}));
        else if (storeFile == "garbage")
            writeFile(storageFileURL(QString::fromLatin1(FCPLibraryStorageManager::kStorageFileName)),
                      "{\"" + m_lib.toUtf8() + "\": {");
        m_store = std::make_unique<FCPLibraryStorageManager>(m_clock, m_profiler);

        const auto run = embed({a}, LibraryEmbedMode::moveAndDelete, Service::PermanentDeletion::always);
        QCOMPARE(read(m_media + "/a.mov"), bytesOf("a.mov"));
        QCOMPARE(QFile::exists(m_ext + "/a.mov"), !deleted);
        QCOMPARE(run.deletedPaths.isEmpty(), !deleted);
        QCOMPARE(run.keptUnknownUsePaths, deleted ? QStringList() : QStringList{m_ext + "/a.mov"});
    }

    // The link is read again at embed time: one re-pointed since the
    // analysis (or during the copy) keeps its place and its new target, and
    // the file it used to lead to is not deleted; only the version that was
    // copied is ever deleted.
    void embedsWhatTheLinkLeadsToNow_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("error");     // start of the failure text
        QTest::addColumn<bool>("externalKept"); // a.mov still on the drive
        QTest::newRow("unchanged") << "unchanged" << true << "" << false;
        QTest::newRow("re-pointed since the analysis") << "before" << false << "symlink changed" << true;
        QTest::newRow("re-pointed during the copy") << "duringCopy" << false << "symlink changed" << true;
        QTest::newRow("re-pointed to another spelling of the same file") << "sameFile" << true << "" << false;
        QTest::newRow("rewritten in place during the copy") << "rewrittenDuringCopy" << false << "copy failed" << true;
        QTest::newRow("saved over after its copy") << "savedOver" << true << "" << true;
    }
    void embedsWhatTheLinkLeadsToNow()
    {
        QFETCH(QString, how);
        QFETCH(bool, success);
        QFETCH(QString, error);
        QFETCH(bool, externalKept);
        const FCPMediaFile a = makeLink("a.mov");
        writeFile(m_ext + "/b.mov", bytesOf("b.mov"));
        QVERIFY(QFile::link(m_ext, m_env->root() + "/DriveLink"));
        const QString link = m_media + "/a.mov";
        const auto repoint = [&](const QString &target) {
            QVERIFY(QFile::remove(link));
            QVERIFY(QFile::link(target, link));
        };
        if (how == "before")
            repoint(m_ext + "/b.mov");
        if (how == "sameFile")
            repoint(m_env->root() + "/DriveLink/a.mov");
        bool repointed = false;
        QByteArray rewritten = bytesOf("a.mov");
        rewritten[0] = 'A';
        if (how == "rewrittenDuringCopy")
            platform::setFaultInjectorForTesting([&](platform::FileOperation op) {
                if (op == platform::FileOperation::copy && !repointed) {
                    repointed = true;
                    QFile file(m_ext + "/a.mov");
                    if (file.open(QIODevice::ReadWrite))
                        file.write(rewritten.left(1));
                }
                return 0;
            });
        if (how == "duringCopy")
            platform::setFaultInjectorForTesting([&](platform::FileOperation op) {
                if (op == platform::FileOperation::copy && !repointed) {
                    repointed = true;
                    repoint(m_ext + "/b.mov");
                }
                return 0;
            });
        Service::Callbacks callbacks;
        if (how == "savedOver")
            callbacks.onFileStatus = [&](const QUuid &, const TransferFileStatus &s) {
                if (s.kind != TransferFileStatus::Kind::completed)
                    return;
                // Another program saves its version of the same size over it.
                QByteArray newer = bytesOf("a.mov");
                newer[0] = 'A';
                writeFile(m_ext + "/a.mov.new", newer);
                QCOMPARE(::rename(QFile::encodeName(m_ext + "/a.mov.new").constData(),
                                  QFile::encodeName(m_ext + "/a.mov").constData()), 0);
            };
        const auto run = embed({a}, LibraryEmbedMode::moveAndDelete, Service::PermanentDeletion::always, {}, callbacks);
        platform::setFaultInjectorForTesting({});
        QCOMPARE(run.results.size(), 1);
        QCOMPARE(run.results[0].success, success);
        QCOMPARE(run.results[0].error.value_or(QString()).left(error.size()), error);
        QCOMPARE(QFile::exists(m_ext + "/a.mov"), externalKept);
        QCOMPARE(read(m_ext + "/b.mov"), bytesOf("b.mov"));
        if (success) {
            QCOMPARE(read(link), bytesOf("a.mov"));
            QVERIFY(!platform::isSymbolicLink(link));
        } else if (how == "rewrittenDuringCopy") {
            QCOMPARE(platform::symbolicLinkDestination(link), m_ext + "/a.mov");
            QCOMPARE(read(m_ext + "/a.mov"), rewritten);
        } else {
            QCOMPARE(platform::symbolicLinkDestination(link), m_ext + "/b.mov");
            QCOMPARE(read(m_ext + "/a.mov"), bytesOf("a.mov"));
        }
        QCOMPARE(run.keptChangedPaths, how == "savedOver" ? QStringList{m_ext + "/a.mov"} : QStringList());
        QCOMPARE(leftovers(m_env->root()), QStringList());
    }

    // Files the trash cannot take: a network file follows the policy (and
    // askEachTime asks); a local file whose trash fails is only ever removed
    // after asking.
    void permanentRemoval_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<Service::PermanentDeletion>("policy");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");
        using P = Service::PermanentDeletion;
        QTest::newRow("network, never") << true << P::never << true << false << false;
        QTest::newRow("network, always") << true << P::always << false << false << true;
        QTest::newRow("network, ask, yes") << true << P::ask << true << true << true;
        QTest::newRow("network, ask, no") << true << P::ask << false << true << false;
        QTest::newRow("local trash fails, always, yes") << false << P::always << true << true << true;
        QTest::newRow("local trash fails, always, no") << false << P::always << false << true << false;
        QTest::newRow("local trash fails, never") << false << P::never << true << false << false;
    }
    void permanentRemoval()
    {
        QFETCH(bool, network);
        QFETCH(Service::PermanentDeletion, policy);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);
        const FCPMediaFile a = makeLink("a.mov");
        test::FakeVolumeInfo volumes(m_env->volumesFolder());
        volumes.setVolume("/", "Macintosh HD", true);
        volumes.setVolume(m_ext, "NAS", !network);
        volumes.install();
        bool wasAsked = false;
        Service::Callbacks callbacks;
        callbacks.confirmPermanent = [&](QStringList paths) {
            wasAsked = true;
            return [](bool yes) -> QCoro::Task<bool> { co_return yes; }(paths == QStringList{m_ext + "/a.mov"} && answer);
        };
        std::unique_ptr<test::FaultPlan> trashFails;
        if (!network)
            trashFails = std::make_unique<test::FaultPlan>(platform::FileOperation::trash, 1);
        const auto run = embed({a}, LibraryEmbedMode::moveAndDelete, policy, {}, callbacks);
        QCOMPARE(wasAsked, asked);
        QCOMPARE(!QFile::exists(m_ext + "/a.mov"), deleted);
        QCOMPARE(run.deletedPaths.size() + run.keptByPolicyPaths.size(), 1);
    }

    // Every step of one embedding failing in turn: the library entry is the
    // link to the untouched external file, or the complete copy.
    void failureAtAnyStepKeepsTheLinkOrTheCopy_data()
    {
        QTest::addColumn<int>("step");
        int steps = 0;
        {
            init();
            const FCPMediaFile a = makeLink("a.mov");
            test::FaultPlan counting;
            Service::embedFile(a, nullptr, {});
            steps = counting.steps();
            cleanup();
        }
        for (int step = 1; step <= steps; ++step)
            QTest::addRow("step %d", step) << step;
    }
    void failureAtAnyStepKeepsTheLinkOrTheCopy()
    {
        QFETCH(int, step);
        const FCPMediaFile a = makeLink("a.mov");
        LibraryEmbedFileResult result;
        {
            test::FaultPlan plan(std::nullopt, step);
            result = Service::embedFile(a, nullptr, {});
            QVERIFY(plan.fired());
        }
        QCOMPARE(read(m_ext + "/a.mov"), bytesOf("a.mov"));
        QCOMPARE(read(m_media + "/a.mov"), bytesOf("a.mov"));
        QCOMPARE(platform::isSymbolicLink(m_media + "/a.mov"), !result.success);
        QVERIFY(!result.requiresIntegrityCheck);
        QCOMPARE(leftovers(m_env->root()), QStringList());
    }

    // Each link meets its own fault in one run: the result names every link
    // once, in order, with how it ended; a cancel in the middle of a copy
    // leaves that link and the rest undone (still links), none of them
    // failed, and a run stopped before a link deletes nothing.
    void theResultTellsHowEachLinkEnded_data()
    {
        QTest::addColumn<LibraryEmbedMode>("mode");
        QTest::addColumn<QString>("faults"); // per link: ok, copyFault, placeFault, cancel
        QTest::addColumn<QString>("outcomes");
        QTest::addColumn<bool>("deletionRan");
        QTest::newRow("copies: one fails, one is rolled back")
            << LibraryEmbedMode::copy << "ok copyFault placeFault ok" << "succeeded failed rolledBack succeeded" << false;
        QTest::newRow("move and delete: a cancel in the third copy")
            << LibraryEmbedMode::moveAndDelete << "ok copyFault cancel ok" << "succeeded failed undone undone" << false;
        QTest::newRow("move and delete: a cancel in the last copy")
            << LibraryEmbedMode::moveAndDelete << "ok placeFault cancel" << "succeeded rolledBack undone" << true;
    }
    void theResultTellsHowEachLinkEnded()
    {
        QFETCH(LibraryEmbedMode, mode);
        QFETCH(QString, faults);
        QFETCH(QString, outcomes);
        QFETCH(bool, deletionRan);
        const QStringList fault = faults.split(u' ');
        QList<FCPMediaFile> links;
        QList<QUuid> ids;
        QHash<QString, QString> faultAt; // working copy -> its link's fault
        for (qsizetype i = 0; i < fault.size(); ++i) {
            links.append(makeLink(QStringLiteral("clip%1.mov").arg(i)));
            ids.append(links.last().id);
            faultAt.insert(links.last().url + ".embed_tmp", fault[i]);
        }
        CancellationToken cancel;
        bool placing = false; // the next rename is the link's exchange with its complete copy
        test::FaultPlan plan;
        plan.setHook([&](const platform::FaultPoint &point) {
            if (point.operation == platform::FileOperation::rename && placing) {
                placing = false;
                return EIO;
            }
            if (point.operation != platform::FileOperation::copy)
                return 0;
            const QString what = faultAt.value(point.path);
            if (point.step == platform::FaultStep::open && what == "cancel")
                cancel.cancel();
            if (point.step == platform::FaultStep::open && what == "copyFault")
                return EIO;
            if (point.step == platform::FaultStep::place && what == "placeFault")
                placing = true;
            return 0;
        });
        const auto run = embed(links, mode, Service::PermanentDeletion::never, cancel);
        test::verifyJobShape(run, ids, outcomes);
        if (QTest::currentTestFailed())
            return;
        QStringList deleted;
        for (qsizetype i = 0; i < links.size(); ++i) {
            const FCPMediaFile &link = links[i];
            const FileJobItem &ended = run.items[i];
            const QString external = m_ext + "/" + link.name;
            QCOMPARE(ended.path, link.url);
            QCOMPARE(read(link.url), bytesOf(link.name));
            if (ended.outcome == FileJobOutcome::succeeded) {
                QVERIFY(!platform::isSymbolicLink(link.url));
                if (mode == LibraryEmbedMode::moveAndDelete && deletionRan)
                    deleted.append(external);
                QCOMPARE(QFile::exists(external), !deleted.contains(external));
                continue;
            }
            // Failed, rolled back or undone: the link stands as it was, and its file.
            QCOMPARE(QFileInfo(link.url).symLinkTarget(), external);
            QCOMPARE(read(external), bytesOf(link.name));
            if (ended.outcome == FileJobOutcome::failed)
                QCOMPARE(ended.error->code, FileJobErrorCode::copyFailed);
            if (ended.outcome == FileJobOutcome::rolledBack)
                QCOMPARE(ended.error->code, FileJobErrorCode::linkFailed);
        }
        QCOMPARE(run.deletedPaths, deleted);
        QCOMPARE(run.wasCancelled, !deletionRan && run.cancelled);
        QCOMPARE(leftovers(m_env->root()), QStringList());
    }

private:
    FCPMediaFile makeLink(const QString &name)
    {
        writeFile(m_ext + "/" + name, bytesOf(name));
        QFile::link(m_ext + "/" + name, m_media + "/" + name);
        return linkRecord(m_media + "/" + name, m_ext + "/" + name);
    }

    Service::RunResult embed(const QList<FCPMediaFile> &files, LibraryEmbedMode mode,
                             Service::PermanentDeletion permanent = Service::PermanentDeletion::never,
                             CancellationToken cancel = {}, Service::Callbacks callbacks = {})
    {
        QList<Service::Input> inputs;
        for (const FCPMediaFile &file : files)
            inputs.append({file});
        Service service(*m_store, m_clock);
        return QCoro::waitFor(service.embed(inputs, mode, permanent, FileJobControl{cancel}, callbacks));
    }

    test::FakeClock m_clock;
    P2RestartProfiler m_profiler{m_clock};
    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<FCPLibraryStorageManager> m_store;
    QString m_lib, m_media, m_ext;
};

QTEST_GUILESS_MAIN(TestLibraryEmbed)
#include "tst_libraryembed.moc"
