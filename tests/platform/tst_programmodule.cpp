// A module of the program's that cannot be opened is a failure the caller
// is told about, naming the file, never the end of the process.

#include "platform/ProgramModule.h"

#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <QTest>

using rc::platform::programModuleCandidates;
using rc::platform::programModuleEntry;

class TestProgramModule : public QObject
{
    Q_OBJECT

private slots:
    // Beside the program, then the installation's module folder; the build's
    // own file only for a program of that build tree.
    void whereAModuleIsLookedFor_data()
    {
        QTest::addColumn<QString>("programFolder");
        QTest::addColumn<QStringList>("expected");
        const QString built = QStringLiteral("/b/default/src/librc_m.so");
        QTest::newRow("the application in the build tree")
            << QStringLiteral("/b/default/src")
            << QStringList{QStringLiteral("/b/default/src/librc_m.so"), QStringLiteral("/b/default/lib/reelcask/librc_m.so")};
        QTest::newRow("a test program in the build tree")
            << QStringLiteral("/b/default/tests/platform")
            << QStringList{QStringLiteral("/b/default/tests/platform/librc_m.so"),
                           QStringLiteral("/b/default/tests/lib/reelcask/librc_m.so"), built};
        QTest::newRow("an installed program")
            << QStringLiteral("/opt/rc/bin")
            << QStringList{QStringLiteral("/opt/rc/bin/librc_m.so"), QStringLiteral("/opt/rc/lib/reelcask/librc_m.so")};
        QTest::newRow("a build tree beside it sharing its name's start")
            << QStringLiteral("/b/default2/src")
            << QStringList{QStringLiteral("/b/default2/src/librc_m.so"), QStringLiteral("/b/default2/lib/reelcask/librc_m.so")};
        QTest::newRow("the program folder with a trailing slash")
            << QStringLiteral("/opt/rc/bin/")
            << QStringList{QStringLiteral("/opt/rc/bin/librc_m.so"), QStringLiteral("/opt/rc/lib/reelcask/librc_m.so")};
    }
    void whereAModuleIsLookedFor()
    {
        QFETCH(QString, programFolder);
        QFETCH(QStringList, expected);
        QCOMPARE(programModuleCandidates(QStringLiteral("librc_m.so"), QStringLiteral("/b/default/src/librc_m.so"),
                                         programFolder, QStringLiteral("../lib/reelcask"), QStringLiteral("/b/default")),
                 expected);
    }

    void aModuleThatCannotBeOpenedIsAFailureNamingIt_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("contents"); // null: no such file
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("no such file") << QStringLiteral("librc_missing.so") << QByteArray() << QByteArray("rc_entry");
        QTest::newRow("not a shared object") << QStringLiteral("librc_text.so") << QByteArray("not ELF\n")
                                             << QByteArray("rc_entry");
        QTest::newRow("an empty file") << QStringLiteral("librc_empty.so") << QByteArray("") << QByteArray("rc_entry");
    }
    void aModuleThatCannotBeOpenedIsAFailureNamingIt()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, contents);
        QFETCH(QByteArray, entry);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        if (!contents.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        const auto found = programModuleEntry(fileName, path, entry.constData());
        QVERIFY(!found);
        QVERIFY2(found.error().contains(path), qPrintable(found.error()));
    }

    // A shared object that is there: its entry, or a failure naming the
    // entry it lacks.
    void theEntryOfAModuleThatIsThere()
    {
        const QString core = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6");
        QVERIFY(QFile::exists(core));
        const auto found = programModuleEntry(QStringLiteral("librc_nowhere.so"), core, "qVersion");
        QVERIFY(found);
        QVERIFY(*found);
        const auto lacking = programModuleEntry(QStringLiteral("librc_nowhere.so"), core, "rc_noSuchEntry");
        QVERIFY(!lacking);
        QVERIFY2(lacking.error().contains(QStringLiteral("rc_noSuchEntry")), qPrintable(lacking.error()));
    }
};

QTEST_GUILESS_MAIN(TestProgramModule)
#include "tst_programmodule.moc"
