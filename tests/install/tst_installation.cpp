// `cmake --install` into a temporary prefix gives a program that runs from
// there with every module, with the build tree out of its reach, and a
// desktop entry, icons and metainfo where the desktop looks for them. A
// module taken away turns its feature off with a message; it never ends the
// program.

#include "support/media/MediaClipBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kId = QStringLiteral("com.Quillmoor.reelcask");
const QStringList kModules{QStringLiteral("librc_playbackbackend.so"), QStringLiteral("librc_httpbackend.so"),
                           QStringLiteral("librc_exivreader.so"), QStringLiteral("librc_svgdrawing.so")};

QString buildTree()
{
    const QString given = qEnvironmentVariable("RC_TEST_BUILD_TREE");
    // Run by hand: the program lives in <build>/tests/install.
    return given.isEmpty() ? QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../.."))
                           : given;
}

QString cmakeCommand()
{
    const QString given = qEnvironmentVariable("RC_TEST_CMAKE");
    return given.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("cmake")) : given;
}

struct Finished {
    int status = -1;
    QString output;
};

Finished run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment = {})
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished();
        return {-1, QString::fromLocal8Bit(process.readAll()) + QStringLiteral("\n(did not finish)")};
    }
    const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {status, QString::fromLocal8Bit(process.readAll())};
}

// Whether this machine lets a user lay an empty file system over a folder
// for one process (a mount namespace of its own).
bool canHideFolders()
{
    return run(QStringLiteral("unshare"), {QStringLiteral("-cm"), QStringLiteral("true")}).status == 0;
}

} // namespace

class TestInstallation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        m_prefix = m_root.filePath(QStringLiteral("prefix"));
        const QString cmake = cmakeCommand();
        QVERIFY2(!cmake.isEmpty(), "no cmake command");
        const Finished installed = run(cmake, {QStringLiteral("--install"), buildTree(), QStringLiteral("--prefix"), m_prefix});
        QVERIFY2(installed.status == 0, qPrintable(installed.output));
    }

    void theInstallationHoldsWhatTheDesktopLooksFor_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("program") << QStringLiteral("bin/reelcask");
        for (const QString &module : kModules)
            QTest::newRow(qPrintable(module)) << QStringLiteral("lib/reelcask/") + module;
        QTest::newRow("desktop entry") << QStringLiteral("share/applications/%1.desktop").arg(kId);
        QTest::newRow("metainfo") << QStringLiteral("share/metainfo/com.quillmoor.reelcask.metainfo.xml");
        for (int side : {16, 22, 24, 32, 48, 64, 128, 256, 512})
            QTest::newRow(qPrintable(QStringLiteral("icon %1").arg(side)))
                << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(side).arg(kId);
    }
    void theInstallationHoldsWhatTheDesktopLooksFor()
    {
        QFETCH(QString, file);
        const QFileInfo info(m_prefix + u'/' + file);
        QVERIFY2(info.isFile(), qPrintable(info.filePath()));
        if (file.startsWith(QLatin1String("bin/")))
            QVERIFY(info.isExecutable());
        if (file.endsWith(QLatin1String(".png"))) {
            const int side = file.section(u'/', 3, 3).section(u'x', 0, 0).toInt();
            QImage icon(info.filePath());
            QCOMPARE(icon.size(), QSize(side, side));
        }
    }

    // The entry starts the installed program wherever the prefix is, by the
    // icon the theme holds.
    void theDesktopEntryNamesTheInstalledProgramAndIcon()
    {
        QFile entry(m_prefix + QStringLiteral("/share/applications/%1.desktop").arg(kId));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
        QVERIFY(lines.contains(QStringLiteral("Exec=%1/bin/reelcask %u").arg(m_prefix)));
        QVERIFY(lines.contains(QStringLiteral("TryExec=%1/bin/reelcask").arg(m_prefix)));
        QVERIFY(lines.contains(QStringLiteral("Icon=") + kId));
    }

    void theValidatorsAcceptTheEntryAndTheMetainfo_data()
    {
        QTest::addColumn<QString>("validator");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("desktop-file-validate")
            << QStringLiteral("desktop-file-validate")
            << QStringList{QStringLiteral("share/applications/%1.desktop").arg(kId)};
        // The metainfo, the entry it launches and the icon, as a software
        // centre reads them from the prefix.
        QTest::newRow("appstreamcli") << QStringLiteral("appstreamcli")
                                      << QStringList{QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
                                                     QStringLiteral(".")};
    }
    void theValidatorsAcceptTheEntryAndTheMetainfo()
    {
        QFETCH(QString, validator);
        QFETCH(QStringList, arguments);
        const QString program = QStandardPaths::findExecutable(validator);
        if (program.isEmpty())
            QSKIP("the validator is not installed");
        QStringList inPrefix;
        for (const QString &argument : arguments)
            inPrefix.append(argument.contains(u'/') || argument == u'.' ? m_prefix + u'/' + argument : argument);
        const Finished checked = run(program, inPrefix);
        QVERIFY2(checked.status == 0, qPrintable(checked.output));
        // desktop-file-validate says nothing when all is well.
        if (validator == QLatin1String("desktop-file-validate"))
            QVERIFY2(checked.output.trimmed().isEmpty(), qPrintable(checked.output));
    }

    void theInstalledProgramPreviewsWithItsModules_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("every module") << QString() << 0 << QString();
        QTest::newRow("no playback module")
            << QStringLiteral("librc_playbackbackend.so") << 1
            << QStringLiteral("Playback is not available: the playback module of Reelcask is not installed.");
        QTest::newRow("no HTTP module") << QStringLiteral("librc_httpbackend.so") << 0 << QString();
        QTest::newRow("no image-metadata module") << QStringLiteral("librc_exivreader.so") << 0 << QString();
    }
    void theInstalledProgramPreviewsWithItsModules()
    {
        QFETCH(QString, removed);
        QFETCH(int, status);
        QFETCH(QString, said);
        if (!rc::test::MediaClipBuilder::ffmpegAvailable())
            QSKIP("ffmpeg is missing");
        QTemporaryDir home;
        rc::test::MediaClipBuilder clips(home.path());
        const QString clip = clips.video(QStringLiteral("clip.mp4"), {.pixelFormat = QStringLiteral("yuv420p")});
        QVERIFY2(!clip.isEmpty(), qPrintable(clips.lastError()));
        const QString modules = m_prefix + QStringLiteral("/lib/reelcask/");
        const QString aside = home.filePath(QStringLiteral("aside.so"));
        if (!removed.isEmpty())
            QVERIFY(QFile::rename(modules + removed, aside));
        const auto putBack = qScopeGuard([&] {
            if (!removed.isEmpty())
                QFile::rename(aside, modules + removed);
        });

        const Finished finished = startInstalled(home.path(), clip);
        QVERIFY2(finished.status == status, qPrintable(finished.output));
        const QStringList lines = finished.output.split(u'\n');
        if (!said.isEmpty())
            QVERIFY2(lines.contains(QStringLiteral("preview: ") + said), qPrintable(finished.output));
        QStringList mapped;
        for (const QString &line : lines)
            if (line.startsWith(QLatin1String("module: ")))
                mapped.append(line.mid(8));
        QStringList expected;
        for (const QString &module : kModules)
            if (module != removed)
                expected.append(modules + module);
        mapped.sort();
        expected.sort();
        QCOMPARE(mapped, expected);
        if (!removed.isEmpty())
            QVERIFY2(finished.output.contains(removed), qPrintable(finished.output));
    }

private:
    // The installed program, started with a home of its own under `home`
    // and the build tree hidden under an empty folder where the machine
    // allows it.
    Finished startInstalled(const QString &home, const QString &clip)
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), home);
        const QString runtime = home + QStringLiteral("/run");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        QDir().mkpath(home + QStringLiteral("/volumes"));
        environment.insert(QStringLiteral("REELCASK_VOLUMES_DIR"), home + QStringLiteral("/volumes"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("REELCASK_CHECK_PREVIEW"), clip);
        const QString program = m_prefix + QStringLiteral("/bin/reelcask");
        if (!canHideFolders()) {
            qInfo("No mount namespace here: the build tree stays visible, and only the mapped files show "
                  "where the modules came from");
            return run(program, {}, environment);
        }
        return run(QStringLiteral("unshare"),
                   {QStringLiteral("-cm"), QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("mount -t tmpfs none \"$0\" && exec \"$1\""), buildTree(), program},
                   environment);
    }

    QTemporaryDir m_root;
    QString m_prefix;
};

QTEST_GUILESS_MAIN(TestInstallation)
#include "tst_installation.moc"
