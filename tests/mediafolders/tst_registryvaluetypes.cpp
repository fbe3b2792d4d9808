#include "mediafolders/RegistryOrders.h"
#include "model/SubfolderAnalysisProgress.h"
#include "model/MediaFolderError.h"
#include "model/MediaSubfolder.h"

#include "core/Localizable.h"

#include <QtTest>

using namespace rc;

namespace {

QStringList namesOf(const QList<MediaFile> &files)
{
    QStringList names;
    for (const MediaFile &file : files)
        names.append(file.name + (file.relativePath.isEmpty() ? QString() : u'#' + file.relativePath));
    return names;
}

MediaFile named(const QString &name, const QString &tag = {})
{
    MediaFile file;
    file.name = name;
    file.relativePath = tag; // tells equal names apart
    return file;
}

LibraryMatch matching(const QString &library, int files)
{
    LibraryMatch match;
    match.libraryPath = library;
    for (int i = 0; i < files; ++i)
        match.matchedFiles.append(MatchedFile{});
    return match;
}

} // namespace

class RegistryValueTypesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }

    void everyErrorHasItsTextKey_data()
    {
        QTest::addColumn<MediaFolderError>("error");
        QTest::addColumn<QString>("key");
        QTest::newRow("alreadyExists") << MediaFolderError::alreadyExists << QStringLiteral("folder_already_exists");
        QTest::newRow("bookmarkCreationFailed")
            << MediaFolderError::bookmarkCreationFailed << QStringLiteral("bookmark_creation_failed");
        QTest::newRow("notFound") << MediaFolderError::notFound << QStringLiteral("folder_not_found");
        QTest::newRow("accessDenied") << MediaFolderError::accessDenied << QStringLiteral("folder_access_denied");
    }
    void everyErrorHasItsTextKey()
    {
        QFETCH(MediaFolderError, error);
        QFETCH(QString, key);
        QCOMPARE(textKey(error), key);
        // The catalog has a text for it: the key itself never reaches the user.
        QVERIFY(errorDescription(error) != key);
        QVERIFY(localized(key, QLocale::Korean) != key);
    }

    void failedStatesAreEqualWhateverTheirReasons()
    {
        QCOMPARE(SubfolderAnalysisState::failed(QStringLiteral("disk gone")),
                 SubfolderAnalysisState::failed(QStringLiteral("timed out")));
        QVERIFY(SubfolderAnalysisState::queued() != SubfolderAnalysisState::analyzing());
        QVERIFY(SubfolderAnalysisState::completed() != SubfolderAnalysisState::failed({}));
    }

    void treeOrderIsByNameIgnoringCaseAndStable_data()
    {
        QTest::addColumn<QList<MediaFile>>("files");
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("b before C") << QList<MediaFile>{named(QStringLiteral("C")), named(QStringLiteral("b"))}
                                    << QStringList{QStringLiteral("b"), QStringLiteral("C")};
        QTest::newRow("case-only twins keep their order")
            << QList<MediaFile>{named(QStringLiteral("clip"), QStringLiteral("1")), named(QStringLiteral("Clip"), QStringLiteral("2")),
                                named(QStringLiteral("a"))}
            << QStringList{QStringLiteral("a"), QStringLiteral("clip#1"), QStringLiteral("Clip#2")};
        QTest::newRow("the same twins the other way round")
            << QList<MediaFile>{named(QStringLiteral("Clip"), QStringLiteral("2")), named(QStringLiteral("clip"), QStringLiteral("1"))}
            << QStringList{QStringLiteral("Clip#2"), QStringLiteral("clip#1")};
        QTest::newRow("a name and its longer sibling")
            << QList<MediaFile>{named(QStringLiteral("Event 2")), named(QStringLiteral("Event"))}
            << QStringList{QStringLiteral("Event"), QStringLiteral("Event 2")};
    }
    void treeOrderIsByNameIgnoringCaseAndStable()
    {
        QFETCH(QList<MediaFile>, files);
        QFETCH(QStringList, sorted);
        sortByTreeOrder(files);
        QCOMPARE(namesOf(files), sorted);
    }

    void theSameOrderServesSubfolders()
    {
        QList<MediaSubfolder> subs(2);
        subs[0].name = QStringLiteral("Zeta");
        subs[1].name = QStringLiteral("alpha");
        sortByTreeOrder(subs);
        QCOMPARE(subs.at(0).name, QStringLiteral("alpha"));
    }

    void libraryMatchesWithMoreFilesComeFirst()
    {
        QList<LibraryMatch> none;
        sortByMatchedFileCount(none);
        QVERIFY(none.isEmpty());
        QList<LibraryMatch> matches{matching(QStringLiteral("one"), 1), matching(QStringLiteral("three a"), 3),
                                    matching(QStringLiteral("three b"), 3)};
        sortByMatchedFileCount(matches);
        QStringList order;
        for (const LibraryMatch &m : std::as_const(matches))
            order.append(m.libraryPath);
        QCOMPARE(order, (QStringList{QStringLiteral("three a"), QStringLiteral("three b"), QStringLiteral("one")}));
    }
};

QTEST_GUILESS_MAIN(RegistryValueTypesTest)
#include "tst_registryvaluetypes.moc"
