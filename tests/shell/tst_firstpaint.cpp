#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

namespace {

// A start on a loaded two-core machine was seen to take 16 s; the wait ends
// when the process does.
constexpr int kProcessWaitMs = 90000;

} // namespace

// Starts the application in a temporary home and ends it at the first paint
// of its main window, with the loader listing every shared object it
// initialises: what the window had no need of stays unloaded until it is
// used (a library that its constructor loads is paid for by every start).
class TestFirstPaint : public QObject
{
    Q_OBJECT

    std::unique_ptr<rc::test::TestEnvironment> m_env;
    QByteArray m_output;
    QStringList m_loaded;
    QString m_leftover;

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<rc::test::TestEnvironment>();
        const QString tmp = m_env->root() + QStringLiteral("/tmp");
        QVERIFY(QDir().mkpath(tmp));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), m_env->root() + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_env->dataHome());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_env->configHome());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_env->root() + QStringLiteral("/cache"));
        env.insert(QStringLiteral("REELCASK_VOLUMES_DIR"), m_env->volumesFolder());
        env.insert(QStringLiteral("REELCASK_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
        // An installation that names a version feed and an analytics
        // endpoint (nothing answers there): neither is asked before the
        // first paint.
        QVERIFY(QDir().mkpath(m_env->configHome()));
        QFile settings(m_env->configHome() + QStringLiteral("/com.Quillmoor.reelcask.json"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("{\"updateFeedURL\": \"http://127.0.0.1:9/feed.json\", "
                       "\"analyticsEndpointURL\": \"http://127.0.0.1:9/events\"}");
        settings.close();
        // What a write killed before its commit left beside the preferences:
        // swept on a worker after the first frame, never by the GUI thread
        // before it.
        QProcess ended;
        ended.start(QStringLiteral("true"), {});
        QVERIFY(ended.waitForStarted());
        QVERIFY(ended.waitForFinished());
        m_leftover = settings.fileName() + QStringLiteral(".tmp-%1-0").arg(ended.processId());
        QFile leftover(m_leftover);
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        const QString trace = m_env->root() + QStringLiteral("/loader");
        env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        env.insert(QStringLiteral("LD_DEBUG_OUTPUT"), trace);

        QProcess application;
        application.setProcessEnvironment(env);
        application.setProcessChannelMode(QProcess::MergedChannels);
        application.start(QStringLiteral(RC_APPLICATION_PATH), {});
        QVERIFY(application.waitForStarted(kProcessWaitMs));
        const qint64 pid = application.processId();
        if (!application.waitForFinished(kProcessWaitMs)) {
            application.kill();
            application.waitForFinished();
        }
        m_output = application.readAll();
        QVERIFY2(m_output.contains("[Startup] 첫 화면 그리기"), m_output.constData());

        // One file per process: "<trace>.<pid>".
        QFile listing(trace + u'.' + QString::number(pid));
        QVERIFY2(listing.open(QIODevice::ReadOnly), qPrintable(listing.fileName()));
        for (const QByteArray &line : listing.readAll().split('\n'))
            if (const qsizetype at = line.indexOf("calling init: "); at >= 0)
                m_loaded.append(QString::fromLocal8Bit(line.mid(at + 14).trimmed()));
        // The listing is what it claims: the window's own libraries are in it.
        QVERIFY2(m_loaded.filter(QStringLiteral("libQt6Widgets.so")).size() == 1, qPrintable(m_loaded.join(u'\n')));
        QVERIFY(!m_loaded.filter(QStringLiteral("/platforms/libqoffscreen.so")).isEmpty());
    }

    void whatTheWindowDoesNotUseIsNotLoaded_data()
    {
        QTest::addColumn<QString>("path");
        // A PNG read through Qt's image reader loads every image-format
        // plugin (the toolbar's own overflow chevron is one).
        QTest::newRow("image-format plugins") << QStringLiteral("/imageformats/");
        QTest::newRow("FFmpeg's formats") << QStringLiteral("/libavformat.so");
        QTest::newRow("FFmpeg's codecs") << QStringLiteral("/libavcodec.so");
        QTest::newRow("libgeonames") << QStringLiteral("/libgeonames.so");
        // What libgeonames brings with it.
        QTest::newRow("GIO") << QStringLiteral("/libgio-2.0.so");
        // The previews' playback: its module, Qt Multimedia and what that
        // brings (the sound server's client and its codecs).
        QTest::newRow("the playback module") << QStringLiteral("/librc_playbackbackend.so");
        QTest::newRow("Qt Multimedia") << QStringLiteral("/libQt6Multimedia.so");
        QTest::newRow("PulseAudio") << QStringLiteral("/libpulse.so");
        QTest::newRow("libsndfile") << QStringLiteral("/libsndfile.so");
        // HTTP: its module, Qt Network and what that brings. The
        // single-instance channel is open by then, on the system's sockets.
        QTest::newRow("the HTTP module") << QStringLiteral("/librc_httpbackend.so");
        QTest::newRow("Qt Network") << QStringLiteral("/libQt6Network.so");
        QTest::newRow("Kerberos") << QStringLiteral("/libkrb5.so");
        QTest::newRow("libproxy") << QStringLiteral("/libproxy.so");
        // The image reader's Exiv2: its module and the library. The stores'
        // SQLite is opened with the first database, after the first paint.
        QTest::newRow("the Exiv2 module") << QStringLiteral("/librc_exivreader.so");
        QTest::newRow("Exiv2") << QStringLiteral("/libexiv2.so");
        QTest::newRow("SQLite") << QStringLiteral("/libsqlite3.so");
        // The symbols' SVG renderer: its module and Qt SVG (the first frame
        // draws no symbol from an SVG).
        QTest::newRow("the SVG module") << QStringLiteral("/librc_svgdrawing.so");
        QTest::newRow("Qt SVG") << QStringLiteral("/libQt6Svg.so");
        // The property-list reader: the first frame reads no library.
        QTest::newRow("libplist") << QStringLiteral("/libplist-2.0.so");
        // The parallel maps are the project's own and a coroutine's turn
        // of the event loop its own timer wait: the program needs neither
        // Qt Concurrent's engine nor QCoro's core library.
        QTest::newRow("Qt Concurrent") << QStringLiteral("/libQt6Concurrent.so");
        QTest::newRow("QCoro's core library") << QStringLiteral("/libQCoro6Core.so");
    }

    void whatTheWindowDoesNotUseIsNotLoaded()
    {
        QFETCH(QString, path);
        const QStringList found = m_loaded.filter(path);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // Nothing that has no part in the first frame runs before it: no worker
    // thread is started (the restore's readers, the mount watcher, the
    // raster engine's fill helpers) and the configuration folder is not
    // listed (the leftover of a killed write is still there).
    void whatTheFirstFrameDoesNotNeedWaitsForIt()
    {
        const QByteArray marker = "[Startup] 첫 화면 스레드: ";
        const qsizetype at = m_output.indexOf(marker);
        QVERIFY2(at >= 0, m_output.constData());
        const QByteArray count = m_output.mid(at + marker.size()).split('\n').value(0).trimmed();
        QCOMPARE(count, QByteArray("1"));
        QVERIFY(QFileInfo::exists(m_leftover));
    }
};

QTEST_GUILESS_MAIN(TestFirstPaint)
#include "tst_firstpaint.moc"
