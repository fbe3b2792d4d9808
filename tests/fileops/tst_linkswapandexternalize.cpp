// Re-pointing a library link under guard, and turning an original into a
// link to its verified copy outside the library, with every step failing in
// turn.

#include "fileops/OriginalExternalizer.h"
#include "fileops/SymlinkTargetSwap.h"
#include "platform/SymbolicLink.h"
#include "platform/Trash.h"
#include "support/FaultPlan.h"
#include "support/LogCapture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <cstdio>

#include <unistd.h>

using namespace rc;
using Kind = ExternalizeResult::Kind;

namespace {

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

const QByteArray kMedia = QByteArray("frame ").repeated(2000); // 12000 bytes

} // namespace

class TestLinkSwapAndExternalize : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_lib = m_env->root() + "/Lib.fcpbundle/Event/Original Media";
        m_ext = m_env->root() + "/Drive/Clips";
        QDir().mkpath(m_lib);
        QDir().mkpath(m_ext);
    }
    void cleanup() { m_env.reset(); }

    void swap_data()
    {
        QTest::addColumn<QString>("atLink");    // what stands at the link path
        QTest::addColumn<QString>("newTarget"); // "file", "dangling", "missing"
        QTest::addColumn<bool>("swapped");
        QTest::addColumn<QString>("logged");
        QTest::newRow("link to an existing file") << "link" << "file" << true << "";
        QTest::newRow("broken link") << "broken" << "file" << true << "";
        QTest::newRow("same target again") << "same" << "file" << true << "";
        QTest::newRow("new target missing") << "link" << "missing" << false << "새 타겟 없음";
        QTest::newRow("new target a dangling link") << "link" << "dangling" << false << "새 타겟 없음";
        QTest::newRow("real file at the link path") << "file" << "file" << false << "원본 보호를 위해 중단";
        QTest::newRow("folder at the link path") << "folder" << "file" << false << "원본 보호를 위해 중단";
        QTest::newRow("nothing at the link path") << "nothing" << "file" << false << "기존 링크 삭제 실패";
    }
    void swap()
    {
        QFETCH(QString, atLink);
        QFETCH(QString, newTarget);
        QFETCH(bool, swapped);
        QFETCH(QString, logged);
        const QString link = m_lib + "/clip.mov";
        QString target = m_ext + "/new.mov";
        writeFile(m_ext + "/old.mov", "old");
        if (newTarget == "file")
            writeFile(target, "new");
        else if (newTarget == "dangling")
            QVERIFY(QFile::link(m_ext + "/gone.mov", target));
        if (atLink == "link")
            QVERIFY(QFile::link("../../../Drive/Clips/old.mov", link));
        else if (atLink == "broken")
            QVERIFY(QFile::link(m_ext + "/vanished.mov", link));
        else if (atLink == "same")
            QVERIFY(QFile::link(target, link));
        else if (atLink == "file")
            writeFile(link, "real media");
        else if (atLink == "folder")
            QDir().mkpath(link);
        const std::optional<QString> before = platform::symbolicLinkDestination(link);
        test::LogCapture log;
        QCOMPARE(rc::swapSymlinkTarget(link, target, "[Test]"), swapped);
        if (swapped)
            QCOMPARE(platform::symbolicLinkDestination(link), target);
        else
            QCOMPARE(platform::symbolicLinkDestination(link), before);
        if (!logged.isEmpty())
            QVERIFY(!log.linesContaining("[Test]" + QStringLiteral(" ") + logged).isEmpty() ||
                    !log.linesContaining(logged).isEmpty());
        if (atLink == "file")
            QCOMPARE(read(link), QByteArray("real media"));
    }

    // Whatever step of the swap fails, the link keeps its previous text
    // exactly (a relative one stays relative).
    void failedSwapKeepsThePreviousLink_data()
    {
        QTest::addColumn<int>("step");
        QTest::newRow("making the new link") << 1;
        QTest::newRow("swapping it in") << 2;
    }
    void failedSwapKeepsThePreviousLink()
    {
        QFETCH(int, step);
        const QString link = m_lib + "/clip.mov";
        writeFile(m_ext + "/new.mov", "new");
        QVERIFY(QFile::link("../../../Drive/Clips/old.mov", link));
        test::FaultPlan plan(platform::FileOperation::link, step);
        QVERIFY(!rc::swapSymlinkTarget(link, m_ext + "/new.mov", "[Test]"));
        QCOMPARE(platform::symbolicLinkDestination(link), QStringLiteral("../../../Drive/Clips/old.mov"));
    }

    void extensionMatches_data()
    {
        QTest::addColumn<MediaKind>("kind");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("matches");
        QTest::newRow("video") << MediaKind::video << "/a/clip.MOV" << true;
        QTest::newRow("audio on a video") << MediaKind::video << "/a/clip.wav" << false;
        QTest::newRow("audio") << MediaKind::audio << "/a/clip.wav" << true;
        QTest::newRow("image") << MediaKind::image << "/a/still.jpg" << true;
        QTest::newRow("sidecar in capitals") << MediaKind::video << "/a/clip.XMP" << false;
        QTest::newRow("no extension") << MediaKind::video << "/a/clip" << false;
        QTest::newRow("trailing dot") << MediaKind::video << "/a/clip." << false;
        QTest::newRow("dot folder, no extension") << MediaKind::video << "/a.mov/clip" << false;
    }
    void extensionMatches()
    {
        QFETCH(MediaKind, kind);
        QFETCH(QString, path);
        QFETCH(bool, matches);
        QCOMPARE(rc::extensionMatchesMediaType(kind, path), matches);
    }

    void externalizeRefusals_data()
    {
        QTest::addColumn<QString>("candidateName");
        QTest::addColumn<QByteArray>("candidateBytes"); // empty: no candidate
        QTest::addColumn<qint64>("expectedSize");
        QTest::addColumn<QString>("original");          // "file", "link", "hardlink"
        QTest::addColumn<int>("kind");
        const qint64 size = kMedia.size();
        QByteArray other = kMedia;
        other[100] = 'X';
        QTest::newRow("identical copy") << "clip.mov" << kMedia << size << "file" << int(Kind::success);
        QTest::newRow("name differs in case only") << "CLIP.MOV" << kMedia << size << "file" << int(Kind::success);
        QTest::newRow("no candidate") << "clip.mov" << QByteArray() << size << "file" << int(Kind::targetMissing);
        QTest::newRow("sidecar candidate") << "clip.xmp" << kMedia << size << "file" << int(Kind::incompatibleType);
        QTest::newRow("other extension") << "clip.mp4" << kMedia << size << "file" << int(Kind::fingerprintMismatch);
        QTest::newRow("original already a link") << "clip.mov" << kMedia << size << "link" << int(Kind::notOriginal);
        QTest::newRow("size differs above 4096") << "clip.mov" << kMedia << size + 1 << "file" << int(Kind::sizeMismatch);
        QTest::newRow("4097 expected, compared") << "clip.mov" << kMedia << qint64(4097) << "file" << int(Kind::sizeMismatch);
        QTest::newRow("4096 expected, not compared") << "clip.mov" << kMedia << qint64(4096) << "file" << int(Kind::success);
        QTest::newRow("unknown size, not compared") << "clip.mov" << kMedia << qint64(-1) << "file" << int(Kind::success);
        QTest::newRow("same size, other content") << "clip.mov" << other << size << "file" << int(Kind::fingerprintMismatch);
        QTest::newRow("candidate is the original itself") << "clip.mov" << kMedia << size << "hardlink" << int(Kind::fingerprintMismatch);
    }
    void externalizeRefusals()
    {
        QFETCH(QString, candidateName);
        QFETCH(QByteArray, candidateBytes);
        QFETCH(qint64, expectedSize);
        QFETCH(QString, original);
        QFETCH(int, kind);
        const QString originalPath = m_lib + "/clip.mov";
        const QString candidate = m_ext + "/" + candidateName;
        if (original == "link") {
            writeFile(m_ext + "/elsewhere.mov", kMedia);
            QVERIFY(QFile::link(m_ext + "/elsewhere.mov", originalPath));
        } else {
            writeFile(originalPath, kMedia);
        }
        if (original == "hardlink")
            QCOMPARE(::link(qPrintable(originalPath), qPrintable(candidate)), 0);
        else if (!candidateBytes.isEmpty())
            writeFile(candidate, candidateBytes);
        const ExternalizeResult result =
            rc::externalizeOriginal(originalPath, candidate, expectedSize, MediaKind::video, false, "[Test]");
        QCOMPARE(int(result.kind), kind);
        if (result.kind == Kind::success) {
            QCOMPARE(platform::symbolicLinkDestination(originalPath), candidate);
            QVERIFY(result.trashedPath);
            QCOMPARE(read(*result.trashedPath), kMedia);
            QCOMPARE(result.originalSize, expectedSize);
        } else if (original != "link") {
            QVERIFY(!platform::isSymbolicLink(originalPath));
            QCOMPARE(read(originalPath), kMedia);
        }
    }

    // Every step failing in turn, with and without direct removal: the
    // original's bytes are at its path, or its path is a link to the
    // identical copy (and the original is in the trash or, removed directly,
    // only there); no step leaves the library entry empty unless the result
    // says the original could not be restored.
    void externalizeFailingAtAnyStep_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<int>("step");
        for (bool direct : {false, true}) {
            int steps = 0;
            {
                init();
                writeFile(m_lib + "/clip.mov", kMedia);
                writeFile(m_ext + "/clip.mov", kMedia);
                test::FaultPlan counting;
                rc::externalizeOriginal(m_lib + "/clip.mov", m_ext + "/clip.mov", kMedia.size(),
                                                   MediaKind::video, direct, "[Test]");
                steps = counting.steps();
                cleanup();
            }
            for (int step = 1; step <= steps; ++step)
                QTest::addRow("%s step %d", direct ? "direct removal allowed" : "trash only", step) << direct << step;
        }
    }
    void externalizeFailingAtAnyStep()
    {
        QFETCH(bool, direct);
        QFETCH(int, step);
        const QString originalPath = m_lib + "/clip.mov";
        writeFile(originalPath, kMedia);
        writeFile(m_ext + "/clip.mov", kMedia);
        ExternalizeResult result;
        {
            test::FaultPlan plan(std::nullopt, step);
            result = rc::externalizeOriginal(originalPath, m_ext + "/clip.mov", kMedia.size(),
                                                        MediaKind::video, direct, "[Test]");
            QVERIFY(plan.fired());
        }
        QCOMPARE(read(m_ext + "/clip.mov"), kMedia);
        switch (result.kind) {
        case Kind::success:
        case Kind::directlyDeleted:
            QCOMPARE(platform::symbolicLinkDestination(originalPath), m_ext + "/clip.mov");
            break;
        case Kind::restoreFailed:
            QVERIFY(!QFile::exists(originalPath));
            if (result.trashedPath)
                QCOMPARE(read(*result.trashedPath), kMedia);
            break;
        default:
            QVERIFY(!platform::isSymbolicLink(originalPath));
            QCOMPARE(read(originalPath), kMedia);
        }
    }

    // Another program saves its version at the original's place between the
    // check and the link: that version stays at the place, never in the
    // trash nor removed, and no link is put over it.
    void externalizeWithTheOriginalSwappedInTheWindow_data()
    {
        QTest::addColumn<bool>("direct");   // the trash refuses; direct removal allowed
        QTest::addColumn<int>("seam");      // the step before which the newer version arrives
        QTest::addColumn<bool>("renamedOver"); // saved by a rename over the place (else: written where the place stood empty)
        QTest::addColumn<int>("kind");
        using Op = platform::FileOperation;
        QTest::newRow("saved over before the trash") << false << int(Op::trash) << true << int(Kind::fingerprintMismatch);
        QTest::newRow("saved over as the trash refuses, before the direct removal") << true << int(Op::trash) << true << int(Kind::fingerprintMismatch);
        QTest::newRow("saved into the empty place before the link") << false << int(Op::link) << false << int(Kind::restoreFailed);
        QTest::newRow("saved into the empty place before the link, removed directly") << true << int(Op::link) << false << int(Kind::restoreFailed);
    }
    void externalizeWithTheOriginalSwappedInTheWindow()
    {
        QFETCH(bool, direct);
        QFETCH(int, seam);
        QFETCH(bool, renamedOver);
        QFETCH(int, kind);
        const QString originalPath = m_lib + "/clip.mov", candidate = m_ext + "/clip.mov";
        writeFile(originalPath, kMedia);
        writeFile(candidate, kMedia);
        QByteArray newer = kMedia;
        newer[0] = 'F';
        bool saved = false, trashRefused = false;
        platform::setFaultInjectorForTesting([&](platform::FileOperation op) {
            if (int(op) == seam && !saved) {
                saved = true;
                if (renamedOver) {
                    writeFile(m_lib + "/.clip.mov.saving", newer);
                    ::rename(qPrintable(m_lib + "/.clip.mov.saving"), qPrintable(originalPath));
                } else {
                    writeFile(originalPath, newer);
                }
            }
            if (direct && op == platform::FileOperation::trash && !trashRefused) {
                trashRefused = true;
                return EXDEV;
            }
            return 0;
        });
        const ExternalizeResult result =
            rc::externalizeOriginal(originalPath, candidate, kMedia.size(), MediaKind::video, direct, "[Test]");
        platform::setFaultInjectorForTesting({});
        QVERIFY(saved);
        QCOMPARE(int(result.kind), kind);
        QVERIFY(!platform::isSymbolicLink(originalPath));
        QCOMPARE(read(originalPath), newer);
        QCOMPARE(read(candidate), kMedia);
        const QStringList trashedFiles = QDir(platform::homeTrashFolder() + "/files").entryList(QDir::Files);
        // The version that was checked is in the trash when it went there;
        // the newer one never is.
        if (!direct && !renamedOver)
            QCOMPARE(read(platform::homeTrashFolder() + "/files/clip.mov"), kMedia);
        else
            QVERIFY(trashedFiles.isEmpty());
        QCOMPARE(QDir(m_lib).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"clip.mov"});
    }

    // Another program puts another file at the candidate's path while the
    // original goes to the trash: no link is placed to the newcomer, and the
    // original comes back whole to its place.
    void externalizeWithTheCandidateSwappedAtTheTrashStep_data()
    {
        QTest::addColumn<bool>("direct");     // the trash refuses; direct removal allowed
        QTest::addColumn<bool>("renamedOver"); // a rename over the candidate (else: rewritten in place)
        QTest::newRow("renamed over at the trash step") << false << true;
        QTest::newRow("rewritten in place at the trash step") << false << false;
        QTest::newRow("renamed over as the trash refuses, before the direct removal") << true << true;
    }
    void externalizeWithTheCandidateSwappedAtTheTrashStep()
    {
        QFETCH(bool, direct);
        QFETCH(bool, renamedOver);
        const QString originalPath = m_lib + "/clip.mov", candidate = m_ext + "/clip.mov";
        writeFile(originalPath, kMedia);
        writeFile(candidate, kMedia);
        {
            // Written long ago, so that a rewrite now is seen by its time.
            QFile file(candidate);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(12, 0), Qt::UTC), QFileDevice::FileModificationTime));
        }
        QByteArray newcomer = kMedia;
        newcomer[0] = 'F';
        bool swapped = false;
        platform::setFaultInjectorForTesting([&](platform::FileOperation op) {
            if (op != platform::FileOperation::trash || swapped)
                return 0;
            swapped = true;
            if (renamedOver) {
                writeFile(m_ext + "/.clip.mov.saving", newcomer);
                ::rename(qPrintable(m_ext + "/.clip.mov.saving"), qPrintable(candidate));
            } else {
                QFile file(candidate);
                if (file.open(QIODevice::ReadWrite)) {
                    file.write(newcomer.left(1));
                    file.close();
                }
            }
            return direct ? EXDEV : 0;
        });
        const ExternalizeResult result =
            rc::externalizeOriginal(originalPath, candidate, kMedia.size(), MediaKind::video, direct, "[Test]");
        platform::setFaultInjectorForTesting({});
        QVERIFY(swapped);
        QCOMPARE(int(result.kind), int(Kind::fingerprintMismatch));
        QVERIFY(!platform::isSymbolicLink(originalPath));
        QCOMPARE(read(originalPath), kMedia);
        QCOMPARE(read(candidate), newcomer);
        QVERIFY(QDir(platform::homeTrashFolder() + "/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(QDir(platform::homeTrashFolder() + "/info").entryList(QDir::Files).isEmpty());
        QCOMPARE(QDir(m_lib).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"clip.mov"});
    }

    void restoreFromTrashAfterAFailedLink()
    {
        const QString originalPath = m_lib + "/clip.mov";
        writeFile(originalPath, kMedia);
        writeFile(m_ext + "/clip.mov", kMedia);
        test::LogCapture log;
        ExternalizeResult result;
        {
            test::FaultPlan plan(platform::FileOperation::link, 1);
            result = rc::externalizeOriginal(originalPath, m_ext + "/clip.mov", kMedia.size(),
                                                        MediaKind::video, false, "[Test]");
        }
        QCOMPARE(int(result.kind), int(Kind::symlinkCreateFailed));
        QVERIFY(result.restoredFromTrash);
        QCOMPARE(read(originalPath), kMedia);
        QVERIFY(!log.linesContaining("[Test] 휴지통에서 원본 복원 성공").isEmpty());
        QVERIFY(QDir(platform::homeTrashFolder() + "/info").entryList(QDir::Files).isEmpty());
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
    QString m_lib, m_ext;
};

QTEST_GUILESS_MAIN(TestLinkSwapAndExternalize)
#include "tst_linkswapandexternalize.moc"
