// Loading the sizes of library links whose size is unknown: at most ten at a
// time, each file once, results by id, batches told once at their end.

#include "core/AnalysisTaskManager.h"
#include "fileops/SymlinkSizeLoader.h"
#include "storage/GlobalFileMetadataCache.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace rc;

namespace {

FCPMediaFile linkTo(const QString &url, const QString &target, qint64 size = -1)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = url;
    file.name = QFileInfo(url).fileName();
    file.isSymlink = true;
    file.symlinkTarget = target;
    file.sizeBytes = size;
    return file;
}

} // namespace

class TestSymlinkSizeLoader : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_progress = std::make_unique<AnalysisTaskManager>(m_clock);
        m_metadata = std::make_unique<GlobalFileMetadataCache>(m_clock);
        m_loader = std::make_unique<SymlinkSizeLoader>(m_clock, *m_progress, *m_metadata);
        m_lib = m_env->root() + "/Lib.fcpbundle/E/Original Media";
        m_drive = m_env->root() + "/Drive";
        QDir().mkpath(m_lib);
    }
    void cleanup()
    {
        m_loader.reset();
        m_metadata.reset();
        m_progress.reset();
        m_env.reset();
    }

    void nothingToLoadChangesNothing()
    {
        FCPMediaFile original = linkTo(m_lib + "/a.mov", m_drive + "/a.mov");
        original.isSymlink = false;
        const FCPMediaFile known = linkTo(m_lib + "/b.mov", m_drive + "/b.mov", 100);
        QSignalSpy changed(m_loader.get(), &SymlinkSizeLoader::objectWillChange);
        m_loader->loadSizes({original, known}, AnalysisOwner::page3);
        QCOMPARE(m_loader->currentLoadingCount(), 0);
        test::drainEvents();
        QVERIFY(m_loader->loadedSizes().isEmpty());
        QCOMPARE(changed.size(), 0);
    }

    void tenAtATimeThenOneCompletion()
    {
        QList<FCPMediaFile> files;
        for (int i = 0; i < 25; ++i) {
            const QString target = m_drive + QStringLiteral("/%1.mov").arg(i);
            test::TestEnvironment::writeFile(target, 1000 + i);
            files.append(linkTo(m_lib + QStringLiteral("/%1.mov").arg(i), target));
        }
        QSignalSpy completed(m_loader.get(), &SymlinkSizeLoader::batchLoadingCompleted);
        m_loader->loadSizes(files, AnalysisOwner::page3);
        QCOMPARE(m_loader->currentLoadingCount(), 10);
        m_loader->loadSizes(files, AnalysisOwner::page3); // loading or queued already: not again
        QCOMPARE(m_loader->currentLoadingCount(), 10);
        QVERIFY(completed.wait(10000));
        QCOMPARE(m_loader->loadedSizes().size(), 25);
        QCOMPARE(m_loader->loadedSizes().value(files[7].id).sizeBytes, 1007);
        QCOMPARE(m_loader->currentLoadingCount(), 0);
        test::drainEvents();
        QCOMPARE(completed.size(), 1);
    }

    void targets_data()
    {
        QTest::addColumn<QString>("target"); // relative to the link's folder or absolute
        QTest::addColumn<qint64>("size");
        QTest::newRow("relative target") << "../../../Drive/a.mov" << qint64(1234);
        QTest::newRow("missing target") << "/nowhere/a.mov" << qint64(-1);
    }
    void targets()
    {
        QFETCH(QString, target);
        QFETCH(qint64, size);
        test::TestEnvironment::writeFile(m_drive + "/a.mov", 1234);
        const FCPMediaFile file = linkTo(m_lib + "/a.mov", target);
        QSignalSpy completed(m_loader.get(), &SymlinkSizeLoader::batchLoadingCompleted);
        m_loader->loadSizes({file}, AnalysisOwner::page1);
        QVERIFY(completed.wait(10000));
        const auto info = m_loader->loadedSizes().value(file.id);
        QCOMPARE(info.sizeBytes, size);
        QCOMPARE(info.size == QStringLiteral("?"), size < 0);
        QCOMPARE(m_metadata->memoryCount(), size < 0 ? 0 : 1);
    }

    void cancelKeepsResetForgets()
    {
        test::TestEnvironment::writeFile(m_drive + "/a.mov", 10);
        const FCPMediaFile a = linkTo(m_lib + "/a.mov", m_drive + "/a.mov");
        QSignalSpy completed(m_loader.get(), &SymlinkSizeLoader::batchLoadingCompleted);
        m_loader->loadSizes({a}, AnalysisOwner::page3);
        QVERIFY(completed.wait(10000));
        QList<FCPMediaFile> more;
        for (int i = 0; i < 12; ++i)
            more.append(linkTo(m_lib + QStringLiteral("/m%1.mov").arg(i), m_drive + "/a.mov"));
        m_loader->loadSizes(more, AnalysisOwner::page3);
        m_loader->cancelLoading();
        QCOMPARE(m_loader->currentLoadingCount(), 0);
        QVERIFY(m_loader->loadedSizes().contains(a.id));
        test::drainEvents();
        // Loads that were running end later; they never push the count below 0.
        QTRY_VERIFY_WITH_TIMEOUT(m_loader->currentLoadingCount() == 0, 5000);
        m_loader->resetAll();
        QVERIFY(m_loader->loadedSizes().isEmpty());
    }

private:
    test::FakeClock m_clock;
    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<AnalysisTaskManager> m_progress;
    std::unique_ptr<GlobalFileMetadataCache> m_metadata;
    std::unique_ptr<SymlinkSizeLoader> m_loader;
    QString m_lib, m_drive;
};

QTEST_GUILESS_MAIN(TestSymlinkSizeLoader)
#include "tst_symlinksizeloader.moc"
