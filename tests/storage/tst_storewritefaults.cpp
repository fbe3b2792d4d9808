// A store's write that the disk refuses part way (full, a file-size limit)
// keeps the file it would have replaced, whole, and says why.

#include "LibraryRecordFixture.h"
#include "PerFileStoreFixture.h"

#include "platform/AtomicFile.h"
#include "storage/DuplicateFileStorageManager.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/P2RestartProfiler.h"
#include "support/FakeClock.h"
#include "support/LogCapture.h"
#include "support/WriteFaultScope.h"

#include <QtTest>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

using namespace rc;
using rc::test::at;
using rc::test::Fault;
using rc::test::FaultScope;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Only the store's file: no temporary file is left beside it.
QStringList filesBeside(const QString &path)
{
    return QDir(QFileInfo(path).absolutePath()).entryList({QFileInfo(path).fileName() + u'*'}, QDir::Files);
}

QList<DuplicateFileInfo> duplicatesOf(const QString &path)
{
    DuplicateFileInfo d;
    d.id = QUuid(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964F0}"));
    d.url = QStringLiteral("/Volumes/Backup/") + QFileInfo(path).fileName();
    d.fileName = QFileInfo(path).fileName();
    d.folderPath = QStringLiteral("/Volumes/Backup");
    d.sizeBytes = 2048;
    d.mediaType = MediaKind::video;
    d.size = QStringLiteral("2 KB");
    return {d};
}

} // namespace


class TestStoreWriteFaults : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::PerFileStoreEnvironment> m_env;
    test::FakeClock m_clock{at("2026-01-01T12:00:00.000Z")};

    static void addFaultRows()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("disk full") << Fault::diskFull;
        QTest::newRow("file-size limit") << Fault::fileSizeLimit;
    }

private slots:
    void init() { m_env = std::make_unique<test::PerFileStoreEnvironment>(); }
    void cleanup() { m_env.reset(); }

    // A small file, written from one buffer.
    void aSmallStoreKeepsItsFile_data() { addFaultRows(); }
    void aSmallStoreKeepsItsFile()
    {
        QFETCH(Fault, fault);
        const QString a = QStringLiteral("/Volumes/Media/Clips/a.mov");
        const QString b = QStringLiteral("/Volumes/Media/Clips/b.mov");
        const QString path = storageFileURL(DuplicateFileStorageManager::storageFileName());
        QByteArray good;
        {
            DuplicateFileStorageManager store(m_clock);
            (void)QCoro::waitFor(store.loadAsync());
            store.saveDuplicates(a, at("2026-01-01T10:00:00Z"), duplicatesOf(a));
            store.waitForPendingWrites();
            good = readAll(path);
            QVERIFY(good.contains("a.mov"));

            test::LogCapture log;
            {
                FaultScope scope(fault, good.size() - 10);
                store.saveDuplicates(b, at("2026-01-01T10:00:00Z"), duplicatesOf(b));
                store.waitForPendingWrites();
                QCOMPARE(readAll(path), good);
                QCOMPARE(filesBeside(path), QStringList{QFileInfo(path).fileName()});
                const QStringList failed = log.linesContaining(QStringLiteral("중복 파일 저장소 저장 실패: "));
                QCOMPARE(failed.size(), 1);
                QVERIFY2(failed.first().contains(scope.reason()), qPrintable(failed.first()));
            }
        }
        DuplicateFileStorageManager restarted(m_clock);
        QCOMPARE(QCoro::waitFor(restarted.loadAsync()).keys(), QStringList{QStringLiteral("Media:Clips/a.mov")});
    }

    // The original of a file with a skipped record is kept before the write
    // that replaces it; when that write then fails, the store's file must
    // still be there for the next start, good records and all.
    void aFailedWriteAfterKeepingTheOriginalLeavesItInPlace()
    {
        const QString a = QStringLiteral("/Volumes/Media/Clips/a.mov");
        const QString path = storageFileURL(DuplicateFileStorageManager::storageFileName());
        {
            DuplicateFileStorageManager store(m_clock);
            (void)QCoro::waitFor(store.loadAsync());
            store.saveDuplicates(a, at("2026-01-01T10:00:00Z"), duplicatesOf(a));
            store.waitForPendingWrites();
        }
        QJsonObject file = test::readJsonFile(path);
        file.insert(QStringLiteral("Media:Clips/bad.mov"), QJsonObject{{QStringLiteral("version"), 2}});
        test::writeJsonFile(path, file);
        const QByteArray original = readAll(path);
        {
            DuplicateFileStorageManager store(m_clock);
            (void)QCoro::waitFor(store.loadAsync());
            FaultScope scope(Fault::diskFull, 0);
            store.saveDuplicates(QStringLiteral("/Volumes/Other/d.mov"), at("2026-01-01T10:00:00Z"),
                                 duplicatesOf(QStringLiteral("/Volumes/Other/d.mov")));
            store.waitForPendingWrites();
        }
        QCOMPARE(readAll(path), original);
        const QStringList aside = test::movedAsideFiles(path);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(aside.first()), original);
        DuplicateFileStorageManager restarted(m_clock);
        QCOMPARE(QCoro::waitFor(restarted.loadAsync()).keys(), QStringList{QStringLiteral("Media:Clips/a.mov")});
    }

    // A large file, its records encoded on the pool and written into the
    // file as they come (several megabytes, past the writer's buffer).
    void aLargeStoreKeepsItsFile_data() { addFaultRows(); }
    void aLargeStoreKeepsItsFile()
    {
        QFETCH(Fault, fault);
        P2RestartProfiler profiler(m_clock);
        const QString path = storageFileURL(QString::fromLatin1(FCPLibraryStorageManager::kStorageFileName));
        FCPLibraryStorageManager::Records records;
        for (int i = 0; i < 40; ++i) {
            const QString library = QStringLiteral("/Volumes/Media/L%1.fcpbundle").arg(i);
            records.insert(library, test::makeLibraryRecord(library, at("2026-01-01T10:00:00Z"), 200));
        }
        QByteArray good;
        {
            FCPLibraryStorageManager store(m_clock, profiler);
            (void)QCoro::waitFor(store.loadAsync());
            store.replaceAllLibraryData(records);
            store.flushNow();
            store.waitForWrites();
            good = readAll(path);
            QVERIFY2(good.size() > 4 * 1024 * 1024, qPrintable(QString::number(good.size())));

            const QString added = QStringLiteral("/Volumes/Media/New.fcpbundle");
            test::LogCapture log;
            {
                FaultScope scope(fault, good.size() / 2);
                store.saveLibraryData(added, test::makeLibraryRecord(added, at("2026-01-02T10:00:00Z")));
                QVERIFY(!store.writeToDisk(*store.memoryStorage()));
                QCOMPARE(readAll(path).size(), good.size());
                QVERIFY(readAll(path) == good);
                QCOMPARE(filesBeside(path), QStringList{QFileInfo(path).fileName()});
                const QStringList failed = log.linesContaining(QStringLiteral("JSON 저장소 저장 실패: "));
                QCOMPARE(failed.size(), 1);
                QVERIFY2(failed.first().contains(scope.reason()), qPrintable(failed.first()));
            }
        }
        FCPLibraryStorageManager restarted(m_clock, profiler);
        QCOMPARE(QCoro::waitFor(restarted.loadAsync()).size(), records.size());
    }
};

QTEST_GUILESS_MAIN(TestStoreWriteFaults)
#include "tst_storewritefaults.moc"
