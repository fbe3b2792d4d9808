// The media lists' rules (header count, size cell, arrow part, selection)
// and the section's once-per-list work.

#include "core/Localizable.h"
#include "model/VolumeNames.h"
#include "pages/libraries/views/MediaFileListSection.h"
#include "ui/FileIcons.h"
#include "platform/VolumeInfo.h"
#include "support/TestEnvironment.h"
#include "support/ViewPlaceCheck.h"

#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

using namespace rc;

Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

FCPMediaFile original(const QString &name)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.name = name;
    file.url = QStringLiteral("/L.fcpbundle/E/Original Media/") + name;
    file.size = QStringLiteral("1 MB");
    file.sizeBytes = 1'000'000;
    return file;
}

// A path on a volume, in the test environment's volumes folder.
QString onVolume(const QString &path)
{
    return platform::volumeInfo().volumesFolder() + u'/' + path;
}

FCPMediaFile linkFile(const QString &name, const QString &target = onVolume(QStringLiteral("Media/Shoot/x.mov")))
{
    FCPMediaFile file = original(name);
    file.isSymlink = true;
    file.symlinkTarget = target;
    file.size = QStringLiteral("?");
    file.sizeBytes = -1;
    return file;
}

QList<FCPMediaFile> links(int count)
{
    QList<FCPMediaFile> files;
    for (int i = 0; i < count; ++i)
        files.append(linkFile(QStringLiteral("l%1.mov").arg(i)));
    return files;
}

// Files named by one letter each, the same record for the same letter.
QList<FCPMediaFile> lettered(const QString &letters, QHash<QChar, FCPMediaFile> &pool)
{
    QList<FCPMediaFile> files;
    for (const QChar letter : letters) {
        if (!pool.contains(letter))
            pool.insert(letter, original(QString(letter) + QStringLiteral(".mov")));
        files.append(pool.value(letter));
    }
    return files;
}

QStringList rangesOf(const QSignalSpy &spy, int firstArg)
{
    QStringList ranges;
    for (const QList<QVariant> &call : spy) {
        const int first = firstArg == 0 ? call.at(0).toModelIndex().row() : call.at(firstArg).toInt();
        const int last = firstArg == 0 ? call.at(1).toModelIndex().row() : call.at(firstArg + 1).toInt();
        ranges.append(QStringLiteral("%1-%2").arg(first).arg(last));
    }
    return ranges;
}

} // namespace

class TestMediaLists : public QObject
{
    Q_OBJECT
    // Volume names come from the test's own volumes folder, never from
    // the machine's.
    test::TestEnvironment m_environment;

private slots:
    void initTestCase() { setLocalizationLanguage(QLocale::English); }

    void headerCount_data()
    {
        QTest::addColumn<QList<FCPMediaFile>>("files");
        QTest::addColumn<int>("broken");
        QTest::addColumn<int>("unmounted");
        QTest::addColumn<int>("inBoth");
        QTest::addColumn<std::optional<qint64>>("known");
        QTest::addColumn<std::optional<qint64>>("total");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<qint64>>("arguments");
        QTest::newRow("originals count their rows") << QList<FCPMediaFile>{original("a"), original("b")} << 0 << 0 << 0
                                                    << std::optional<qint64>() << std::optional<qint64>()
                                                    << "item_count %lld" << QList<qint64>{2};
        QTest::newRow("an empty link list is an originals list") << QList<FCPMediaFile>{} << 0 << 0 << 0
                                                                 << std::optional<qint64>(5) << std::optional<qint64>(5)
                                                                 << "item_count %lld" << QList<qint64>{0};
        QTest::newRow("a first original makes it an originals list")
            << QList<FCPMediaFile>{original("a"), linkFile(QStringLiteral("b"))} << 0 << 0 << 0 << std::optional<qint64>()
            << std::optional<qint64>() << "item_count %lld" << QList<qint64>{2};
        QTest::newRow("unfiltered links: the known count") << links(4) << 1 << 0 << 0 << std::optional<qint64>(3)
                                                           << std::optional<qint64>(4) << "symlink_count %lld %lld"
                                                           << QList<qint64>{3, 4};
        QTest::newRow("unfiltered, unknown: the section's count") << links(4) << 0 << 0 << 0
                                                                  << std::optional<qint64>() << std::optional<qint64>(4)
                                                                  << "symlink_count %lld %lld" << QList<qint64>{7, 4};
        QTest::newRow("filtered: shown minus broken minus unmounted") << links(4) << 1 << 1 << 0
                                                                      << std::optional<qint64>(9)
                                                                      << std::optional<qint64>(10)
                                                                      << "symlink_count %lld %lld"
                                                                      << QList<qint64>{2, 4};
        QTest::newRow("filtered, more broken than shown: never below 0") << links(2) << 2 << 2 << 0
                                                                         << std::optional<qint64>()
                                                                         << std::optional<qint64>(10)
                                                                         << "symlink_count %lld %lld"
                                                                         << QList<qint64>{0, 2};
        QTest::newRow("filtered, one id in both sets counts twice") << links(3) << 0 << 0 << 1
                                                                    << std::optional<qint64>()
                                                                    << std::optional<qint64>(10)
                                                                    << "symlink_count %lld %lld"
                                                                    << QList<qint64>{1, 3};
    }
    void headerCount()
    {
        QFETCH(QList<FCPMediaFile>, files);
        QFETCH(int, broken);
        QFETCH(int, unmounted);
        QFETCH(int, inBoth);
        QFETCH(std::optional<qint64>, known);
        QFETCH(std::optional<qint64>, total);
        QFETCH(QString, key);
        QFETCH(QList<qint64>, arguments);
        MediaListMarks marks;
        // The shown files' ids in turn, then ids of files not shown (marks
        // can outnumber the rows).
        int at = 0;
        const auto nextId = [&] { return at < files.size() ? files[at++].id : QUuid::createUuid(); };
        for (int i = 0; i < broken; ++i)
            marks.brokenFileIds.insert(nextId());
        for (int i = 0; i < unmounted; ++i)
            marks.unmountedVolumeFileIds.insert(nextId());
        for (int i = 0; i < inBoth; ++i) {
            const QUuid id = nextId();
            marks.brokenFileIds.insert(id);
            marks.unmountedVolumeFileIds.insert(id);
        }
        const UiText text = mediaHeaderCount(files, marks, known, total, 7);
        QCOMPARE(text.key, key);
        QCOMPARE(text.arguments, arguments);
    }

    void sizeCell_data()
    {
        QTest::addColumn<bool>("isLink");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("broken");
        QTest::addColumn<std::optional<QString>>("loaded");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<std::optional<QString>>("shown"); // none: the spinner
        const auto text = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };
        QTest::newRow("-1 loaded") << true << qint64(-1) << false << text("2 MB") << false << text("2 MB");
        QTest::newRow("-1 loading: the spinner") << true << qint64(-1) << false << std::optional<QString>() << true
                                                 << std::optional<QString>();
        QTest::newRow("-1 unknown") << true << qint64(-1) << false << std::optional<QString>() << false << text("?");
        QTest::newRow("-2 is not the -1 mark: own text") << true << qint64(-2) << false << std::optional<QString>()
                                                         << true << text("?");
        QTest::newRow("broken, loading: never the spinner") << true << qint64(-1) << true << std::optional<QString>()
                                                            << true << text("?");
        QTest::newRow("broken, loaded") << true << qint64(-1) << true << text("5 MB") << false << text("5 MB");
        QTest::newRow("broken with its own size") << true << qint64(1000) << true << text("5 MB") << false
                                                  << text("1 KB");
        // Written from its bytes in the user's locale, not from the text the
        // record kept.
        QTest::newRow("an original's size, from its bytes")
            << false << qint64(5000) << false << text("9 MB") << true << text("5 KB");
    }
    void sizeCell()
    {
        QFETCH(bool, isLink);
        QFETCH(qint64, bytes);
        QFETCH(bool, broken);
        QFETCH(std::optional<QString>, loaded);
        QFETCH(bool, loading);
        QFETCH(std::optional<QString>, shown);
        FCPMediaFile file = isLink ? linkFile(QStringLiteral("x")) : original(QStringLiteral("x"));
        file.sizeBytes = bytes;
        file.size = bytes == -1 || bytes == -2 ? QStringLiteral("?") : QStringLiteral("1 KB");
        MediaListMarks marks;
        if (broken)
            marks.brokenFileIds.insert(file.id);
        QCOMPARE(rc::sizeCell(file, marks, loaded, loading).text, shown);
    }

    void arrowPartAndVolume()
    {
        MediaListMarks marks;
        const FCPMediaFile onMedia = linkFile(QStringLiteral("a"), onVolume("Media/Shoot/a.mov"));
        QCOMPARE(arrowPart(onMedia, marks), std::optional<QString>(QStringLiteral(" → Media/Shoot/")));
        FCPMediaFile noTarget = linkFile(QStringLiteral("b"));
        noTarget.symlinkTarget.reset();
        QCOMPARE(arrowPart(noTarget, marks), std::optional<QString>());
        marks.brokenFileIds.insert(noTarget.id);
        QCOMPARE(arrowPart(noTarget, marks), std::optional<QString>(QStringLiteral(" → ?")));
        FCPMediaFile missing = original("c");
        missing.isMissingReference = true;
        QCOMPARE(arrowPart(missing, marks), std::optional<QString>(QStringLiteral(" → ?")));
        QCOMPARE(unreachableVolumeName(missing, marks), std::optional<QString>());
        marks.unmountedVolumeNames.insert(missing.id, QStringLiteral("Archive"));
        QCOMPARE(unreachableVolumeName(missing, marks), std::optional<QString>(QStringLiteral("Archive")));
        marks.symlinkDisplayPathMap.insert(onMedia.id, QStringLiteral("Mapped/Folder"));
        QCOMPARE(arrowPart(onMedia, marks), std::optional<QString>(QStringLiteral(" → Mapped/Folder/")));
        QCOMPARE(unreachableVolumeName(onMedia, marks), std::optional<QString>(QStringLiteral("Media")));
        QCOMPARE(revealPath(onMedia), onVolume("Media/Shoot/a.mov"));
        QCOMPARE(revealPath(missing), missing.url);
    }

    // A link made with a relative destination (an editor who moved the
    // library and its media together) points from its own folder: its row
    // names the folder and the drive it reaches, not the start-up disk.
    void aRelativeLinkIsReadFromItsOwnFolder_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("volume");
        const QString library = onVolume(QStringLiteral("Media1/Libraries/G.fcpbundle/Event/Original Media/"));
        QTest::newRow("absolute") << library + "B.mov" << onVolume(QStringLiteral("Media1/Footage/Event 2/B.mov"))
                                  << QStringLiteral("Media1/Footage/Event 2") << QStringLiteral("Media1");
        QTest::newRow("relative, same drive") << library + "B.mov" << QStringLiteral("../../../../Footage/Event 2/B.mov")
                                              << QStringLiteral("Media1/Footage/Event 2") << QStringLiteral("Media1");
        QTest::newRow("relative, another drive")
            << library + "B.mov" << QStringLiteral("../../../../../Media1 2/Event/B.mov")
            << QStringLiteral("Media1 2/Event") << QStringLiteral("Media1 2");
        QTest::newRow("relative, beside the link") << library + "B.mov" << QStringLiteral("B take 2.mov")
                                                   << QStringLiteral("Media1/Libraries/G.fcpbundle/Event/Original Media")
                                                   << QStringLiteral("Media1");
    }
    void aRelativeLinkIsReadFromItsOwnFolder()
    {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(QString, folder);
        QFETCH(QString, volume);
        FCPMediaFile file = linkFile(QStringLiteral("B.mov"), target);
        file.url = link;
        MediaListMarks marks;
        marks.brokenFileIds.insert(file.id);
        QCOMPARE(displayTargetFolder(file, marks), std::optional<QString>(folder));
        QCOMPARE(unreachableVolumeName(file, marks), std::optional<QString>(volume));
        QCOMPARE(revealPath(file), onVolume(folder) + QStringLiteral("/") + QFileInfo(target).fileName());
    }

    void selectionPrecedence()
    {
        const FCPMediaFile a = original("a");
        const FCPMediaFile b = original("b");
        // The navigator's focus and the single selection both show.
        QVERIFY(isRowSelected(a, a.id, b.id, {}));
        QVERIFY(isRowSelected(b, a.id, b.id, {}));
        // A selection set wins over the single selection.
        QVERIFY(!isRowSelected(b, std::nullopt, b.id, {a.id}));
        QVERIFY(isRowSelected(a, std::nullopt, b.id, {a.id}));
        QVERIFY(!isRowSelected(a, std::nullopt, std::nullopt, {}));
    }

    // Two libraries whose link lists have the same length: the second list
    // is counted and asked for sizes too (the count alone would not tell
    // them apart).
    void equalCountsAreDifferentLists()
    {
        FileIcons icons;
        MediaFileListSection section(QStringLiteral("symbolic_link_files"), QStringLiteral("externaldrive"), nullptr,
                                     nullptr, icons, {});
        QList<int> counted;
        section.countValidLinks = [&counted](const QList<FCPMediaFile> &files) {
            return qint64(files.size() * 10 + files.first().name.size());
        };
        QSignalSpy finished(&section, &MediaFileListSection::validCountFinished);
        MediaListInputs first;
        first.files = links(3);
        first.libraryPath = QStringLiteral("/A.fcpbundle");
        first.totalSymlinkFileCount = 3;
        section.setInputs(first);
        QVERIFY(finished.wait(5000));
        QCOMPARE(section.calculatedValidCount(), 36);

        MediaListInputs again = first; // the same list once more: no recount
        section.setInputs(again);
        QTest::qWait(0);
        QCOMPARE(finished.size(), 1);

        MediaListInputs second;
        second.files = links(3);
        second.files[0].name = QStringLiteral("longer.mov");
        second.libraryPath = QStringLiteral("/B.fcpbundle");
        second.totalSymlinkFileCount = 3;
        section.setInputs(second);
        QVERIFY(finished.wait(5000));
        QCOMPARE(section.calculatedValidCount(), 40);
        QCOMPARE(section.headerCountText(), UiText::fromKey("symlink_count %lld %lld", {40, 3}).text());
        QVERIFY(mediaListKey("/A.fcpbundle", first.files) != mediaListKey("/B.fcpbundle", second.files));
    }

    // Files that come or go move the rows around the kept ones: no reset, one
    // remove and one insert of what changed, and a kept row whose record
    // changed repaints alone. Only a list with nothing in common resets.
    void membershipChange_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("edited"); // kept files whose size changes
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("inserted");
        QTest::addColumn<QStringList>("changed");
        QTest::newRow("sorted in first") << "ABCD" << "XABCD" << "" << false << QStringList{} << QStringList{"0-0"}
                                         << QStringList{};
        QTest::newRow("sorted in between") << "ABCD" << "ABXCD" << "" << false << QStringList{}
                                           << QStringList{"2-2"} << QStringList{};
        QTest::newRow("sorted in last") << "ABCD" << "ABCDX" << "" << false << QStringList{} << QStringList{"4-4"}
                                        << QStringList{};
        QTest::newRow("one goes") << "ABCD" << "ACD" << "" << false << QStringList{"1-1"} << QStringList{}
                                  << QStringList{};
        QTest::newRow("last goes") << "ABCD" << "ABC" << "" << false << QStringList{"3-3"} << QStringList{}
                                   << QStringList{};
        QTest::newRow("one replaced") << "ABCD" << "AXCD" << "" << false << QStringList{"1-1"}
                                      << QStringList{"1-1"} << QStringList{};
        QTest::newRow("kept row changes beside an insertion")
            << "ABCD" << "AXBCD" << "B" << false << QStringList{} << QStringList{"1-1"} << QStringList{"2-2"};
        QTest::newRow("kept rows on both sides change beside a removal")
            << "ABCD" << "ACD" << "AD" << false << QStringList{"1-1"} << QStringList{} << QStringList{"0-0", "2-2"};
        QTest::newRow("neighbouring kept rows change as one run")
            << "ABCDE" << "ABCDEX" << "CD" << false << QStringList{} << QStringList{"5-5"} << QStringList{"2-3"};
        QTest::newRow("another library's list") << "ABCD" << "XY" << "" << true << QStringList{} << QStringList{}
                                                << QStringList{};
        QTest::newRow("emptied") << "ABCD" << "" << "" << true << QStringList{} << QStringList{} << QStringList{};
    }

    void membershipChange()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, edited);
        QFETCH(bool, reset);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, inserted);
        QFETCH(QStringList, changed);
        QHash<QChar, FCPMediaFile> pool;
        LibraryMediaListModel model;
        model.setFiles(lettered(before, pool));
        for (const QChar letter : edited)
            pool[letter] = pool.value(letter).withUpdatedSize(7'000'000);
        const QList<FCPMediaFile> next = lettered(after, pool);

        QSignalSpy resets(&model, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        model.setFiles(next);

        QCOMPARE(resets.size(), reset ? 1 : 0);
        QCOMPARE(rangesOf(removals, 1), removed);
        QCOMPARE(rangesOf(insertions, 1), inserted);
        QCOMPARE(rangesOf(changes, 0), changed);
        QCOMPARE(model.rowCount(), next.size());
        for (int row = 0; row < next.size(); ++row) {
            QCOMPARE(model.fileAt(row).id, next.at(row).id);
            QCOMPARE(model.fileAt(row).sizeBytes, next.at(row).sizeBytes);
            QCOMPARE(model.indexOf(next.at(row).id).row(), row);
        }
    }

    // The row the user selected stays selected (and current) when a file is
    // sorted in above it or one above it goes.
    void selectionFollowsItsFile_data()
    {
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("row");
        QTest::newRow("inserted above") << "XABCD" << 3;
        QTest::newRow("removed above") << "ACD" << 1;
        QTest::newRow("inserted below") << "ABCXD" << 2;
        QTest::newRow("files come and go on both sides") << "XBCYD" << 2;
        QTest::newRow("a new order") << "DCAB" << 1;
    }

    void selectionFollowsItsFile()
    {
        QFETCH(QString, after);
        QFETCH(int, row);
        QHash<QChar, FCPMediaFile> pool;
        LibraryMediaListModel model;
        model.setFiles(lettered(QStringLiteral("ABCD"), pool));
        QItemSelectionModel selection(&model);
        selection.setCurrentIndex(model.index(2), QItemSelectionModel::ClearAndSelect);

        model.setFiles(lettered(after, pool));

        QCOMPARE(selection.selectedIndexes().size(), 1);
        QCOMPARE(selection.selectedIndexes().first().row(), row);
        QCOMPARE(selection.currentIndex().row(), row);
        QCOMPARE(model.fileAt(row).id, pool.value(u'C').id);
    }

    // A list taller than its view, scrolled to a file in the middle and that
    // file selected: files that come and go above and below it leave the
    // selection, the current row and the scroll position where they were.
    void aTallListKeepsItsPlace()
    {
        QList<FCPMediaFile> files;
        for (int i = 0; i < 200; ++i)
            files.append(original(QStringLiteral("clip %1.mov").arg(i, 3, 10, QChar(u'0'))));
        LibraryMediaListModel model;
        model.setFiles(files);
        QListView view;
        view.setUniformItemSizes(true);
        view.setModel(&model);
        QList<FCPMediaFile> next = files;
        next.removeAt(150);
        next.insert(120, original(QStringLiteral("new below.mov")));
        next[99] = next[99].withUpdatedSize(7'000'000);
        next.removeAt(40);
        next.insert(10, original(QStringLiteral("new above.mov")));
        test::verifyViewKeepsItsPlace(view, model.index(100), [&] { model.setFiles(next); });
        QCOMPARE(model.fileAt(100).id, files.at(100).id);
        QCOMPARE(model.indexOf(files.at(100).id).row(), 100);
        QCOMPARE(model.fileAt(99).sizeBytes, 7'000'000);
    }

    // A size batch repaints rows in place: the list model is not reset.
    void sameRowsChangeInPlace()
    {
        LibraryMediaListModel model;
        QList<FCPMediaFile> files = links(3);
        model.setFiles(files);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        files[1].size = QStringLiteral("3 MB");
        files[1].sizeBytes = 3'000'000;
        model.setFiles(files);
        QCOMPARE(model.resets(), 1);
        QCOMPARE(changed.size(), 1);
        model.rowsChanged({files[2].id});
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.last().at(0).toModelIndex().row(), 2);
        // The very list again: every row repaints, none is replaced.
        model.setFiles(files);
        QCOMPARE(model.resets(), 1);
        QCOMPARE(changed.size(), 3);
        QCOMPARE(changed.last().at(1).toModelIndex().row(), 2);
    }
};

QTEST_MAIN(TestMediaLists)
#include "tst_medialists.moc"
