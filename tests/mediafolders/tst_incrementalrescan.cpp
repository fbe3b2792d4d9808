#include "ScanTreeTesting.h"

#include "core/AsyncSemaphore.h"
#include "mediafolders/CachedTreeMerge.h"
#include "mediafolders/ChunkedDirectoryScan.h"
#include "mediafolders/DirectoryScan.h"
#include "model/CachedTreeConversion.h"
#include "support/LogCapture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <qcoro/qcorotask.h>

using namespace rc;
using namespace rc::test;

namespace {

const QDateTime kOld = QDateTime::fromString(QStringLiteral("2024-01-01T00:00:00Z"), Qt::ISODate);
const QDateTime kLastScan = QDateTime::fromString(QStringLiteral("2024-02-01T00:00:00Z"), Qt::ISODate);
const QDateTime kEdited = QDateTime::fromString(QStringLiteral("2024-03-01T00:00:00Z"), Qt::ISODate);

CachedMediaFolderStructure structureOf(const QString &root, const ScanResult &tree)
{
    CachedMediaFolderStructure structure;
    structure.folderId = QUuid::createUuid();
    structure.folderPath = root;
    structure.lastScanDate = kLastScan;
    for (const MediaSubfolder &sub : tree.subfolders)
        structure.subfolders.append(makeCachedSubfolder(sub, {}));
    for (const MediaFile &file : tree.files)
        structure.files.append(makeCachedFile(file));
    return structure;
}

ScanResult recounted(ScanResult tree)
{
    for (MediaSubfolder &sub : tree.subfolders)
        sub.recalculateCachedCounts();
    return tree;
}

enum class Form { synchronous, nasParallel };

ScanResult rescan(Form form, const QString &root, const QDateTime &since)
{
    if (form == Form::synchronous)
        return incrementalScanWithFallback(root, root, since);
    AsyncSemaphore nas(12);
    ScanResult result = QCoro::waitFor(incrementalScanNASParallel(root, root, since, nas));
    if (nas.availablePermits() != 12)
        qFatal("the NAS rescan kept a permit");
    return result;
}

} // namespace

class TestIncrementalRescan : public QObject
{
    Q_OBJECT

private slots:
    void rescanAndMergeEqualAFreshScan_data();
    void rescanAndMergeEqualAFreshScan();
    void onlyEntriesDatedFromTheLastScanAreReported_data();
    void onlyEntriesDatedFromTheLastScanAreReported();
    void aFolderThatCannotBeListedFallsBackToTheFullScan_data();
    void aFolderThatCannotBeListedFallsBackToTheFullScan();
    void mergeRules();
};

void TestIncrementalRescan::rescanAndMergeEqualAFreshScan_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("synchronous") << int(Form::synchronous);
    QTest::newRow("NAS, folders side by side") << int(Form::nasParallel);
}

void TestIncrementalRescan::rescanAndMergeEqualAFreshScan()
{
    QFETCH(int, form);
    QTemporaryDir dir;
    const QString root = dir.path();
    for (const char *path : {"top.mov", "A/B/b1.mov", "A/a1.jpg", "C/c1.mov", "C/c2.mov", "E/e1.mov",
                             "F/f.mov", "G/g1.mov", "G/Deep/g2.wav", "H/h.mov", "Other/o.mov", "Show.fcpbundle/x.mov"})
        writeTreeFile(root, QString::fromLatin1(path), 100);
    setTreeModified(root, kOld);
    const CachedMediaFolderStructure structure = structureOf(root, scanDirectory(root, root));

    // The edits, each with its folders dated as the file system would.
    writeTreeFile(root, QStringLiteral("A/B/new.mov"), 55); // a new file two levels down
    for (const char *path : {"A/B/new.mov", "A/B", "A"})
        setModified(root + u'/' + QString::fromLatin1(path), kEdited);
    QFile::remove(root + QStringLiteral("/C/c1.mov")); // a deleted file
    setModified(root + QStringLiteral("/C"), kEdited);
    writeTreeFile(root, QStringLiteral("top.mov"), 777); // a file that changed size
    setModified(root + QStringLiteral("/top.mov"), kEdited);
    writeTreeFile(root, QStringLiteral("D/d.mov"), 9); // a new folder
    setTreeModified(root + QStringLiteral("/D"), kEdited);
    QDir(root + QStringLiteral("/E")).removeRecursively(); // a deleted folder
    writeTreeFile(root, QStringLiteral("F/f.mov"), 321); // dated exactly at the last scan: still read
    setModified(root + QStringLiteral("/F/f.mov"), kLastScan);
    setModified(root + QStringLiteral("/F"), kLastScan);
    QDir(root + QStringLiteral("/H")).removeRecursively(); // a folder replaced by a link
    QFile::link(root + QStringLiteral("/Other"), root + QStringLiteral("/H"));
    writeTreeFile(root, QStringLiteral("Show.fcpbundle/y.mov"), 3); // inside an editor library
    setModified(root + QStringLiteral("/Show.fcpbundle/y.mov"), kEdited);
    setModified(root + QStringLiteral("/Show.fcpbundle"), kEdited);
    setModified(root, kEdited);

    const ScanResult changed = rescan(Form(form), root, kLastScan);
    const ScanResult merged = recounted(mergeRescanIntoCachedTree(structure, changed));
    QCOMPARE(describeTree(merged), describeTree(scanDirectory(root, root)));
    // The untouched folder G came from the stored tree, not from the disk.
    QVERIFY(!filePathsOf(changed).contains(root + QStringLiteral("/G/g1.mov")));
}

void TestIncrementalRescan::onlyEntriesDatedFromTheLastScanAreReported_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("synchronous") << int(Form::synchronous);
    QTest::newRow("NAS") << int(Form::nasParallel);
}

void TestIncrementalRescan::onlyEntriesDatedFromTheLastScanAreReported()
{
    QFETCH(int, form);
    QTemporaryDir dir;
    const QString root = dir.path();
    writeTreeFile(root, QStringLiteral("Old/o.mov"));
    writeTreeFile(root, QStringLiteral("New/n.mov"));
    writeTreeFile(root, QStringLiteral("New/copied.mov")); // copied in with its old date
    writeTreeFile(root, QStringLiteral("Render Files/r.mov"));
    writeTreeFile(root, QStringLiteral("at.mov"));
    writeTreeFile(root, QStringLiteral("before.mov"));
    setTreeModified(root, kEdited);
    setModified(root + QStringLiteral("/Old"), kOld);
    setModified(root + QStringLiteral("/New/copied.mov"), kOld);
    setModified(root + QStringLiteral("/at.mov"), kLastScan);
    setModified(root + QStringLiteral("/before.mov"), kLastScan.addMSecs(-1));

    const ScanResult changed = rescan(Form(form), root, kLastScan);
    QCOMPARE(filePathsOf(changed),
             (QStringList{root + QStringLiteral("/at.mov"), root + QStringLiteral("/New/n.mov")}));
    QCOMPARE(changed.subfolders.size(), 1);
    QCOMPARE(changed.subfolders.at(0).cachedTotalFileCount, 1);

    setTreeModified(root, kOld); // nothing changed since: nothing read
    const ScanResult none = rescan(Form(form), root, kLastScan);
    QVERIFY(none.subfolders.isEmpty() && none.files.isEmpty());
}

void TestIncrementalRescan::aFolderThatCannotBeListedFallsBackToTheFullScan_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("line");
    QTest::newRow("synchronous") << int(Form::synchronous) << QStringLiteral("⚠️ 증분 스캔 실패 (Fallback 진행): ");
    QTest::newRow("NAS") << int(Form::nasParallel) << QStringLiteral("⚠️ [NAS] 병렬 증분 스캔 실패: ");
}

void TestIncrementalRescan::aFolderThatCannotBeListedFallsBackToTheFullScan()
{
    QFETCH(int, form);
    QFETCH(QString, line);
    QTemporaryDir dir;
    LogCapture log;
    const ScanResult result = rescan(Form(form), dir.path() + QStringLiteral("/gone"), kLastScan);
    QVERIFY(result.subfolders.isEmpty() && result.files.isEmpty());
    QCOMPARE(log.linesContaining(line).size(), 1);
    QCOMPARE(log.linesContaining(QStringLiteral("디렉토리 스캔 실패: ")).size(), 1); // the full scan's own
}

void TestIncrementalRescan::mergeRules()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    writeTreeFile(root, QStringLiteral("Kept/k.mov"));
    writeTreeFile(root, QStringLiteral("Both/old.mov"));
    writeTreeFile(root, QStringLiteral("Both/replaced.mov"), 5);
    writeTreeFile(root, QStringLiteral("alpha.mov"));
    const ScanResult restored = scanDirectory(root, root);
    writeTreeFile(root, QStringLiteral("Both/replaced.mov"), 50);
    writeTreeFile(root, QStringLiteral("Both/new.mov"));
    writeTreeFile(root, QStringLiteral("Beta.mov"));
    QDir(root + QStringLiteral("/Gone")).removeRecursively();
    ScanResult scanned = scanDirectory(root, root);
    scanned.subfolders.removeIf([](const MediaSubfolder &s) { return s.name == QLatin1String("Kept"); });

    // A restored folder that still exists and has no scanned twin stays.
    ScanResult withGone = restored;
    MediaSubfolder gone;
    gone.url = root + QStringLiteral("/Gone");
    gone.name = QStringLiteral("Gone");
    withGone.subfolders.append(gone);
    const QList<MediaSubfolder> subs = restoreSubfolderTree(withGone.subfolders, scanned.subfolders);
    QCOMPARE(subs.size(), 2);
    QCOMPARE(subs.at(0).name, QStringLiteral("Both"));
    QCOMPARE(subs.at(1).name, QStringLiteral("Kept"));
    QCOMPARE(subs.at(0).files.size(), 3);
    QCOMPARE(subs.at(0).cachedTotalFileCount, 3);
    QCOMPARE(subs.at(0).files.at(2).sizeBytes, 50); // the scanned file replaced the restored one
    QVERIFY(subs.at(0).id != restored.subfolders.at(0).id);

    const QList<MediaFile> files = mergeCachedFilesWithDisk(restored.files, scanned.files);
    QCOMPARE(files.size(), 2);
    QCOMPARE(files.at(0).name, QStringLiteral("alpha.mov"));
    QCOMPARE(files.at(1).name, QStringLiteral("Beta.mov"));
    QVERIFY(restoreSubfolderTree({}, {}).isEmpty());
}

QTEST_GUILESS_MAIN(TestIncrementalRescan)
#include "tst_incrementalrescan.moc"
