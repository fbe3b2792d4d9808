#include "library/FCPLibraryDiscoveryService.h"

#include "support/BundleBuilder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>

using namespace rc;
using rc::test::BundleBuilder;

namespace {

// A library whose one event holds a stored original.
QString libraryWithMedia(const QString &folder, const QString &name)
{
    BundleBuilder b(folder, name);
    b.event("Day 1").original("Day 1", "A.mov", 100);
    return b.path();
}

// A library whose event holds only its database and a project, as a backup does.
QString libraryWithoutMedia(const QString &folder, const QString &name)
{
    BundleBuilder b(folder, name);
    b.event("Day 1").project("Day 1", "Edit");
    return b.path();
}

// The libraries a listing found; a failed listing fails the test.
QStringList listed(const QString &folder)
{
    const FCPLibraryDiscoveryService::LibraryListing listing = FCPLibraryDiscoveryService::discoverLibraries(folder);
    if (!listing) {
        QTest::qFail(qPrintable(listing.error().description()), __FILE__, __LINE__);
        return {};
    }
    return *listing;
}

QStringList names(const QStringList &paths)
{
    QStringList out;
    for (const QString &path : paths)
        out << path.section(u'/', -1);
    return out;
}

} // namespace

class TestLibraryDiscovery : public QObject
{
    Q_OBJECT

private:
    test::TestEnvironment m_env;
    QString m_folder;

private slots:
    void initTestCase()
    {
        // folder/
        //   Project 9, Project 10           ordinary libraries with media
        //   20240115_1030                   dated name, no event media: a backup
        //   2024-01-15 10-30-00             dated name but media: the user's own
        //   .Hidden.fcpbundle               hidden
        //   Sub/Nested.fcpbundle            not directly in the folder
        //   notes.txt, Footage/
        m_folder = m_env.root() + "/Editing";
        libraryWithMedia(m_folder, "Project 10.fcpbundle");
        libraryWithMedia(m_folder, "Project 9.fcpbundle");
        libraryWithoutMedia(m_folder, "20240115_1030.fcpbundle");
        libraryWithMedia(m_folder, "2024-01-15 10-30-00.fcpbundle");
        libraryWithMedia(m_folder, ".Hidden.fcpbundle");
        libraryWithMedia(m_folder + "/Sub", "Nested.fcpbundle");
        test::TestEnvironment::writeFile(m_folder + "/notes.txt", 4);
        QDir().mkpath(m_folder + "/Footage");
    }

    void findsLibrariesDirectlyInFolderWithoutBackups()
    {
        const QStringList found = listed(m_folder);
        // Finder order: 9 before 10; the dated backup and everything hidden or
        // deeper are left out.
        QCOMPARE(names(found), (QStringList{"2024-01-15 10-30-00.fcpbundle", "Project 9.fcpbundle",
                                            "Project 10.fcpbundle"}));
        QCOMPARE(found.first(), m_folder + "/2024-01-15 10-30-00.fcpbundle");
    }

    void folderGivenInOddFormIsStandardized()
    {
        const QStringList found = listed(m_folder + "/Sub/../");
        QCOMPARE(found.size(), 3);
        QCOMPARE(found.last(), m_folder + "/Project 10.fcpbundle");
    }

    void libraryGivenDirectly()
    {
        // Its parent is not listed: the siblings stay out.
        const QStringList found = listed(m_folder + "/Project 9.fcpbundle/");
        QCOMPARE(found, QStringList{m_folder + "/Project 9.fcpbundle"});
        // A backup given directly is looked into like any folder: nothing there.
        QVERIFY(listed(m_folder + "/20240115_1030.fcpbundle").isEmpty());
    }

    void nothingBelowBackupFolders_data()
    {
        QTest::addColumn<QString>("backupFolder");
        QTest::newRow("Final Cut Backups") << "Final Cut Backups";
        QTest::newRow("other letter case") << "final cut BACKUPS";
        QTest::newRow("localized") << "Final Cut Pro Backups.localized";
        QTest::newRow("deeper below one") << "Final Cut Backups/Wedding";
    }
    void nothingBelowBackupFolders()
    {
        QFETCH(QString, backupFolder);
        const QString folder = m_env.root() + "/Backups/" + backupFolder;
        const QString library = libraryWithMedia(folder, "Wedding.fcpbundle");
        QVERIFY(FCPLibraryDiscoveryService::isBackupLibrary(library));
        QVERIFY(listed(folder).isEmpty());
        QVERIFY(listed(library).isEmpty());
    }

    // A folder that cannot be listed is unknown, not empty: the listing
    // fails and says why.
    void aFolderThatCannotBeListedIsAnError_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("error");
        QTest::newRow("missing") << "{root}/nowhere" << ENOENT;
        QTest::newRow("a file") << "{folder}/notes.txt" << ENOTDIR;
        QTest::newRow("a link that leads nowhere") << "{root}/deadLink" << ENOENT;
        QTest::newRow("a link loop") << "{root}/loopA" << ELOOP;
        QTest::newRow("no path") << "" << ENOENT;
    }
    void aFolderThatCannotBeListedIsAnError()
    {
        QFETCH(QString, folder);
        QFETCH(int, error);
        QFile::link(m_env.root() + "/gone", m_env.root() + "/deadLink");
        QFile::link(m_env.root() + "/loopB", m_env.root() + "/loopA");
        QFile::link(m_env.root() + "/loopA", m_env.root() + "/loopB");
        folder.replace("{root}", m_env.root()).replace("{folder}", m_folder);
        const FCPLibraryDiscoveryService::LibraryListing listing = FCPLibraryDiscoveryService::discoverLibraries(folder);
        QVERIFY(!listing);
        QCOMPARE(listing.error().code, error);
    }

    // The ways a folder can be reached: the same libraries, under the
    // folder's own spelling (the user's name for it).
    void aFolderReachedThroughALinkListsItsLibraries_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("the real path") << "{folder}";
        QTest::newRow("its own name a link") << "{root}/FolderLink";
        QTest::newRow("a parent through a link") << "{root}/RootLink/Editing";
        QTest::newRow("its own name a link, trailing slash") << "{root}/FolderLink/";
    }
    void aFolderReachedThroughALinkListsItsLibraries()
    {
        QFETCH(QString, folder);
        QFile::link(m_folder, m_env.root() + "/FolderLink");
        QFile::link(m_env.root(), m_env.root() + "/RootLink");
        folder.replace("{root}", m_env.root()).replace("{folder}", m_folder);
        const QStringList found = listed(folder);
        QCOMPARE(names(found), names(listed(m_folder)));
        const QString spelled = QDir::cleanPath(folder);
        for (const QString &library : found)
            QVERIFY2(library.startsWith(spelled + u'/'), qPrintable(library));
    }

    void datedBackupNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dated");
        QTest::newRow("date and time") << "20240115_1030" << true;
        QTest::newRow("with time zone") << "20240115_1030_GMT+9" << true;
        QTest::newRow("time zone, lower case") << "20240115_1030_gmt-10" << true;
        QTest::newRow("dashed date, time") << "2024-01-15 1030" << true;
        QTest::newRow("dashed date, dashed time") << "2024-01-15 10-30-00" << true;
        QTest::newRow("dashed date, colon time") << "2024-01-15 10:30:00" << true;
        QTest::newRow("dotted") << "2024.01.15 10.30.00" << true;
        QTest::newRow("date alone") << "2024-01-15" << false;
        QTest::newRow("trailing text") << "20240115_1030 copy" << false;
        QTest::newRow("ordinary name") << "Wedding" << false;
    }
    void datedBackupNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, dated);
        const QString folder = m_env.root() + "/Dated/" + QTest::currentDataTag();
        const QString empty = libraryWithoutMedia(folder, name + ".fcpbundle");
        const QString full = libraryWithMedia(folder + "/with media", name + ".fcpbundle");
        QCOMPARE(FCPLibraryDiscoveryService::isBackupLibrary(empty), dated);
        // A dated name alone never makes a library with media a backup.
        QVERIFY(!FCPLibraryDiscoveryService::isBackupLibrary(full));
        QCOMPARE(listed(folder).size(), dated ? 0 : 1);
    }

    void eventMedia_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("noEventMedia");
        QTest::newRow("original media in an event") << "event-original" << false;
        QTest::newRow("transcoded media in an event") << "event-transcoded" << false;
        QTest::newRow("original media at the top") << "top-original" << false;
        QTest::newRow("event folder stored as .fcpevent") << "fcpevent-folder" << false;
        QTest::newRow("render files only") << "render-only" << true;
        QTest::newRow("media folder that is a file") << "media-file" << true;
        QTest::newRow("media folder in a hidden event") << "hidden-event" << true;
        QTest::newRow("empty bundle") << "empty" << true;
        QTest::newRow("no bundle at all") << "missing" << false;
    }
    void eventMedia()
    {
        QFETCH(QString, layout);
        QFETCH(bool, noEventMedia);
        BundleBuilder b(m_env.root() + "/Media/" + layout, "Lib.fcpbundle");
        if (layout == "event-original")
            b.event("E").original("E", "a.mov", 10);
        else if (layout == "event-transcoded")
            b.event("E").optimizedFile("E", "a.mov", 10);
        else if (layout == "top-original")
            b.file("Original Media/a.mov", 10);
        else if (layout == "fcpevent-folder")
            b.folder("Old.fcpevent/Original Media");
        else if (layout == "render-only")
            b.event("E").renderFile("E", "r.mov", 10);
        else if (layout == "media-file")
            b.event("E").file("E/Original Media", 10);
        else if (layout == "hidden-event")
            b.event(".E").original(".E", "a.mov", 10);
        else if (layout == "empty")
            b.folder(".");
        QVERIFY2(b.ok(), qPrintable(b.error()));
        const QString path = layout == "missing" ? m_env.root() + "/Media/missing/Absent.fcpbundle" : b.path();
        QCOMPARE(FCPLibraryDiscoveryService::hasNoEventMedia(path), noEventMedia);
    }

    void skipSetsHoldTheirNames()
    {
        QCOMPARE(FCPLibraryDiscoveryService::backupFolderNames().size(), 4);
        QCOMPARE(FCPLibraryDiscoveryService::skippedPackageExtensions().size(), 11);
        QCOMPARE(FCPLibraryDiscoveryService::skippedDirectoryNames().size(), 17);
        QVERIFY(FCPLibraryDiscoveryService::skippedDirectoryNames().contains("node_modules"));
        QVERIFY(FCPLibraryDiscoveryService::skippedPackageExtensions().contains("app"));
        for (const QRegularExpression &pattern : FCPLibraryDiscoveryService::datedBackupPatterns())
            QVERIFY2(pattern.isValid(), qPrintable(pattern.errorString()));
    }
};

QTEST_GUILESS_MAIN(TestLibraryDiscovery)
#include "tst_librarydiscovery.moc"
