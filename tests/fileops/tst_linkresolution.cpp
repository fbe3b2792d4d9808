// The states of a library's links: full resolution on disk (with volumes
// mounted under another name), the quick one from the mounted names alone,
// the volume helpers, and the observations written into a library's record.

#include "fileops/LibrarySymlinkResolution.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/P2RestartProfiler.h"
#include "support/FakeClock.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace rc;
using namespace rc::LibrarySymlinkResolution;
using State = LinkResolutionState;

namespace {

FCPMediaFile entry(const QString &url, const std::optional<QString> &target, MediaKind kind = MediaKind::video)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = url;
    file.name = QFileInfo(url).fileName();
    file.isSymlink = true;
    file.symlinkTarget = target;
    file.mediaType = kind;
    return file;
}

} // namespace

class TestLinkResolution : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_volumes = m_env->volumesFolder();
        m_lib = m_env->root() + "/Lib.fcpbundle/Event/Original Media";
        QDir().mkpath(m_lib);
    }
    void cleanup() { m_env.reset(); }

    void baseVolumeName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        QTest::newRow("numbered") << "Media-2" << "Media";
        QTest::newRow("not a number") << "Media-x" << "Media-x";
        QTest::newRow("nothing after the dash") << "Media-" << "Media-";
        QTest::newRow("letters both sides") << "A-B" << "A-B";
        QTest::newRow("only a number") << "-3" << "";
        QTest::newRow("two dashes") << "My-Media-12" << "My-Media";
        QTest::newRow("no dash") << "Media" << "Media";
    }
    void baseVolumeName()
    {
        QFETCH(QString, name);
        QFETCH(QString, base);
        QCOMPARE(LibrarySymlinkResolution::baseVolumeName(name), base);
    }

    // Each destination against the volumes mounted now ("Media-1" is mounted,
    // "Media" is not; "Other" has its folder but not the file).
    void fullResolution_data()
    {
        QTest::addColumn<QString>("target");   // "V:" prefix means the volumes folder
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("unmountedName");
        QTest::newRow("existing file") << "V:Media-1/a.mov" << int(State::healthy) << "";
        QTest::newRow("mounted under a numbered name") << "V:Media/a.mov" << int(State::healthy) << "";
        QTest::newRow("wrong extension for the kind") << "V:Media-1/a.wav" << int(State::incompatible) << "";
        QTest::newRow("volume present, file not") << "V:Other/gone.mov" << int(State::missing) << "";
        QTest::newRow("volume not mounted") << "V:Absent/a.mov" << int(State::unmounted) << "Absent";
        QTest::newRow("another number of the same volume name") << "V:Media-10/a.mov" << int(State::healthy) << "";
        QTest::newRow("volume sharing only a prefix") << "V:Med/a.mov" << int(State::unmounted) << "Med";
        QTest::newRow("outside the volumes folder, missing") << "R:nowhere/a.mov" << int(State::missing) << "";
        QTest::newRow("relative destination") << "../Clips/b.mov" << int(State::healthy) << "";
        QTest::newRow("no destination") << "" << int(State::ambiguous) << "";
    }
    void fullResolution()
    {
        QFETCH(QString, target);
        QFETCH(int, state);
        QFETCH(QString, unmountedName);
        test::TestEnvironment::writeFile(m_volumes + "/Media-1/a.mov", 4000);
        test::TestEnvironment::writeFile(m_volumes + "/Media-1/a.wav", 10);
        QDir().mkpath(m_volumes + "/Other");
        test::TestEnvironment::writeFile(m_env->root() + "/Lib.fcpbundle/Event/Clips/b.mov", 20);
        std::optional<QString> stored;
        if (target.startsWith("V:"))
            stored = m_volumes + "/" + target.mid(2);
        else if (target.startsWith("R:"))
            stored = m_env->root() + "/" + target.mid(2);
        else if (!target.isEmpty())
            stored = target;
        FCPMediaFile file = entry(m_lib + "/a.mov", stored);
        const auto result = resolveLibrarySymlinks({file}, std::nullopt, false, 8,
                                                   QStringList{m_volumes + "/Media-1", m_volumes + "/Other"});
        QCOMPARE(int(result.resolution.stateById.value(file.id)), state);
        QCOMPARE(result.resolution.unmountedVolumeNames.value(file.id), unmountedName);
        QCOMPARE(result.resolution.validCount, state == int(State::healthy) ? 1 : 0);
        const FCPMediaFile &out = result.hydratedFiles.first();
        QCOMPARE(out.symlinkTarget, stored); // never changed to the other mount
        if (target == "V:Media/a.mov")
            QCOMPARE(out.sizeBytes, 4000); // hydrated from the file on Media-1
    }

    void refreshReadsTheLinkAgain_data()
    {
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<bool>("storedTarget");
        QTest::addColumn<int>("state");
        QTest::newRow("no stored target, link readable") << true << false << int(State::healthy);
        QTest::newRow("no stored target, refresh off") << false << false << int(State::ambiguous);
        QTest::newRow("stored target equals the link") << true << true << int(State::healthy);
    }
    void refreshReadsTheLinkAgain()
    {
        QFETCH(bool, refresh);
        QFETCH(bool, storedTarget);
        QFETCH(int, state);
        const QString target = m_env->root() + "/Drive/a.mov";
        test::TestEnvironment::writeFile(target, 100);
        QVERIFY(QFile::link(target, m_lib + "/a.mov"));
        FCPMediaFile file = entry(m_lib + "/a.mov", storedTarget ? std::optional<QString>(target) : std::nullopt);
        file.isMissingReference = false;
        const auto result = resolveLibrarySymlinks({file}, std::nullopt, refresh, 8, QStringList{});
        QCOMPARE(int(result.resolution.stateById.value(file.id)), state);
        if (refresh)
            QCOMPARE(result.hydratedFiles.first().symlinkTarget, target);
    }

    void outputKeepsInputOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("fewer than the parallelism") << 3;
        QTest::newRow("chunks of three") << 17;
    }
    void outputKeepsInputOrder()
    {
        QFETCH(int, count);
        QList<FCPMediaFile> files;
        for (int i = 0; i < count; ++i)
            files.append(entry(m_lib + QStringLiteral("/%1.mov").arg(i), std::nullopt));
        const auto result = resolveLibrarySymlinks(files, std::nullopt, false, 8, QStringList{});
        QCOMPARE(result.hydratedFiles.size(), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(result.hydratedFiles[i].id, files[i].id);
        QVERIFY(resolveLibrarySymlinks({}, std::nullopt, true, 8, QStringList{}).hydratedFiles.isEmpty());
    }

    void quickResolution()
    {
        const FCPMediaFile mounted = entry(m_lib + "/a.mov", m_volumes + "/Media/a.mov");
        const FCPMediaFile broken = entry(m_lib + "/b.mov", m_volumes + "/Media/b.mov");
        const FCPMediaFile away = entry(m_lib + "/c.mov", m_volumes + "/Away/c.mov");
        const FCPMediaFile noTarget = entry(m_lib + "/d.mov", std::nullopt);
        FCPMediaFile missingRef = entry(m_volumes + "/Away/e.mov", std::nullopt);
        missingRef.isSymlink = false;
        missingRef.isMissingReference = true;
        const auto result = quickResolveLinkStates({mounted, broken, away, noTarget, missingRef}, {broken.id},
                                                   QStringList{m_volumes + "/Media"});
        QCOMPARE(result.stateById.value(mounted.id), State::healthy);
        QCOMPARE(result.stateById.value(broken.id), State::missing);
        QCOMPARE(result.stateById.value(away.id), State::unmounted);
        QCOMPARE(result.unmountedVolumeNames.value(away.id), QStringLiteral("Away"));
        QCOMPARE(result.stateById.value(noTarget.id), State::ambiguous);
        QCOMPARE(result.stateById.value(missingRef.id), State::unmounted);
        QCOMPARE(result.validCount, 1);
        const auto summary = tally(result.stateById);
        QCOMPARE(summary.unmountedCount, 2);
        QCOMPARE(brokenLinkIds(result.stateById), (QSet<QUuid>{broken.id, noTarget.id}));
        QCOMPARE(unmountedLinkIds(result.stateById), (QSet<QUuid>{away.id, missingRef.id}));
    }

    void recordFileLocationWritesOnceAndOnlyWhatIsKnown()
    {
        test::FakeClock clock;
        P2RestartProfiler profiler(clock);
        FCPLibraryStorageManager store(clock, profiler);
        const QString library = m_env->root() + "/Lib.fcpbundle";
        StoredLibraryData record;
        record.version = 5;
        store.replaceAllLibraryData({{library, record}});
        const QUuid id = QUuid::createUuid();
        const QStringList mounted{m_volumes + "/Media"};
        recordFileLocation(store, library, id, m_volumes + "/Away/a.mov", false, mounted);
        QVERIFY(!store.libraryData(library)->fileExistenceMap); // an absent volume: not known to be missing
        recordFileLocation(store, library, id, m_volumes + "/Media/a.mov", false, mounted);
        const auto after = *store.libraryData(library);
        QCOMPARE(after.version, 9);
        QCOMPARE(after.fileExistenceMap->value(m_volumes + "/Media/a.mov"), FileExistenceState::missing);
        QVERIFY(after.brokenSymlinkIds->contains(id.toString(QUuid::WithoutBraces).toUpper()));
        recordFileLocation(store, library, id, m_volumes + "/Media/a.mov", true, mounted);
        QVERIFY(store.libraryData(library)->brokenSymlinkIds->isEmpty());
    }

private:
    std::unique_ptr<test::TestEnvironment> m_env;
    QString m_volumes, m_lib;
};

QTEST_GUILESS_MAIN(TestLinkResolution)
#include "tst_linkresolution.moc"
