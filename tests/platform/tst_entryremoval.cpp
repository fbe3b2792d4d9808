#include "platform/EntryRemoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace rc::platform;

namespace {

void writeFile(const QString &path, const QByteArray &bytes = "data")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every entry below `root`, relative, links as "name -> target", sorted.
QStringList treeOf(const QString &root)
{
    QStringList out;
    QDir dir(root);
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (info.isSymLink()) {
            out.append(info.fileName() + QStringLiteral(" -> ") + info.symLinkTarget());
        } else if (info.isDir()) {
            out.append(info.fileName() + u'/');
            for (const QString &below : treeOf(info.filePath()))
                out.append(info.fileName() + u'/' + below);
        } else {
            out.append(info.fileName());
        }
    }
    return out;
}

// Removes the hook with the test, also one that fails part way.
struct HookScope {
    explicit HookScope(std::function<void(const QString &)> hook) { setRemovalListedHookForTesting(std::move(hook)); }
    ~HookScope() { setRemovalListedHookForTesting({}); }
};

} // namespace

class EntryRemovalTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_root;     // what the removals are given
    QString m_precious; // what no removal may reach
    QStringList m_preciousTree;

    QString at(const QString &relative) const { return m_root + u'/' + relative; }

    // The user's files outside the removal's folder, under the names that
    // the removal has listed in its own folders: a removal that went by
    // those names through a swapped link would find them.
    static QStringList preciousFiles()
    {
        return {QStringLiteral(".hidden"),   QStringLiteral("a.mov"),          QStringLiteral("deeper/two.bin"),
                QStringLiteral("one.bin"),   QStringLiteral("three.bin"),      QStringLiteral("two.bin"),
                QStringLiteral("top.bin")};
    }
    void makePrecious()
    {
        for (const QString &file : preciousFiles())
            writeFile(m_precious + u'/' + file, "precious");
        m_preciousTree = treeOf(m_precious);
    }
    void verifyPreciousUntouched() { QCOMPARE(treeOf(m_precious), m_preciousTree); }
    // `relative` (a folder with files) now stands elsewhere, and a link to
    // the precious folder takes its place.
    void swapForLink(const QString &relative)
    {
        QVERIFY(QFile::rename(at(relative), m_dir.path() + QStringLiteral("/swapped-away")));
        QVERIFY(QFile::link(m_precious, at(relative)));
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_root = m_dir.path() + QStringLiteral("/cache");
        m_precious = m_dir.path() + QStringLiteral("/precious");
        QDir(m_root).removeRecursively();
        QDir(m_precious).removeRecursively();
        QDir(m_dir.path() + QStringLiteral("/swapped-away")).removeRecursively();
        makePrecious();
        writeFile(at(QStringLiteral("top.bin")));
        writeFile(at(QStringLiteral(".hidden")));
        writeFile(at(QStringLiteral("sub/one.bin")));
        writeFile(at(QStringLiteral("sub/deeper/two.bin")));
        writeFile(at(QStringLiteral("sub 2/three.bin"))); // a sibling sharing the prefix
        QVERIFY(QFile::link(m_precious, at(QStringLiteral("link-to-precious"))));
        QVERIFY(QFile::link(m_precious + QStringLiteral("/a.mov"), at(QStringLiteral("sub/link-to-file"))));
    }

    void removesTheTreeAndLinksButNotWhatTheyPointTo()
    {
        QVERIFY(removeEntry(m_root).has_value());
        QVERIFY(!QFileInfo::exists(m_root));
        verifyPreciousUntouched();
        // Gone already: nothing to do, no failure.
        QVERIFY(removeEntry(m_root).has_value());
    }

    void folderContentsGoAroundTheKeptNames()
    {
        QVERIFY(removeFolderContents(m_root, {QStringLiteral("sub")}).has_value());
        QCOMPARE(treeOf(m_root), (QStringList{QStringLiteral("sub/"), QStringLiteral("sub/deeper/"),
                                              QStringLiteral("sub/deeper/two.bin"), QStringLiteral("sub/link-to-file -> ")
                                                                                        + m_precious + QStringLiteral("/a.mov"),
                                              QStringLiteral("sub/one.bin")}));
        verifyPreciousUntouched();
    }

    // Between a folder's listing and the removal of its entries, one of
    // them is swapped for a link to the precious folder.
    void aFolderSwappedForALinkAfterTheListingIsRemovedAsALink_data()
    {
        QTest::addColumn<QString>("listedFolder"); // relative to the root; "" the root itself
        QTest::addColumn<QString>("swapped");
        QTest::addColumn<bool>("contentsOnly");
        QTest::newRow("a subfolder of the removed folder") << QString() << QStringLiteral("sub") << false;
        QTest::newRow("a folder two levels down") << QStringLiteral("sub") << QStringLiteral("sub/deeper") << false;
        QTest::newRow("a subfolder while emptying a folder") << QString() << QStringLiteral("sub") << true;
        QTest::newRow("a deeper folder while emptying a folder") << QStringLiteral("sub") << QStringLiteral("sub/deeper") << true;
        QTest::newRow("the sibling sharing the prefix") << QString() << QStringLiteral("sub 2") << true;
    }
    void aFolderSwappedForALinkAfterTheListingIsRemovedAsALink()
    {
        QFETCH(QString, listedFolder);
        QFETCH(QString, swapped);
        QFETCH(bool, contentsOnly);
        const QString listed = listedFolder.isEmpty() ? m_root : at(listedFolder);
        bool didSwap = false;
        HookScope hook([&](const QString &folder) {
            if (folder == listed && !didSwap) {
                didSwap = true;
                swapForLink(swapped);
            }
        });
        const auto removed = contentsOnly ? removeFolderContents(m_root) : removeEntry(m_root);
        QVERIFY(didSwap);
        verifyPreciousUntouched();
        QVERIFY2(removed.has_value(), qPrintable(removed ? QString() : removed.error().path));
        if (contentsOnly)
            QCOMPARE(treeOf(m_root), QStringList());
        else
            QVERIFY(!QFileInfo::exists(m_root));
    }

    void anEntryThatChangesKindIsRemovedAsWhatItIsNow_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("becomesFolder");
        QTest::newRow("a file replaced by a folder") << QStringLiteral("top.bin") << true;
        QTest::newRow("a folder replaced by a file") << QStringLiteral("sub 2") << false;
    }
    void anEntryThatChangesKindIsRemovedAsWhatItIsNow()
    {
        QFETCH(QString, entry);
        QFETCH(bool, becomesFolder);
        HookScope hook([&](const QString &folder) {
            if (folder != m_root)
                return;
            QVERIFY(becomesFolder ? QFile::remove(at(entry)) : QDir(at(entry)).removeRecursively());
            if (becomesFolder)
                writeFile(at(entry) + QStringLiteral("/inside.bin"));
            else
                writeFile(at(entry));
        });
        QVERIFY(removeFolderContents(m_root).has_value());
        QCOMPARE(treeOf(m_root), QStringList());
    }

    // The way from the given folder down to the folder to empty is opened
    // one name at a time; a link anywhere on it is refused.
    void aLinkOnTheWayDownIsRefused_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("swapped");
        QTest::newRow("the folder on the way") << QStringLiteral("sub/deeper") << QStringLiteral("sub");
        QTest::newRow("the folder itself") << QStringLiteral("sub/deeper") << QStringLiteral("sub/deeper");
    }
    void aLinkOnTheWayDownIsRefused()
    {
        QFETCH(QString, relative);
        QFETCH(QString, swapped);
        // The precious folder holds what the way names, as the swapped one did.
        writeFile(m_precious + u'/' + relative.mid(swapped.size() + 1) + QStringLiteral("/x.bin"));
        const QStringList before = treeOf(m_precious);
        swapForLink(swapped);

        const auto removed = removeFolderContents(m_root, relative, {});
        QVERIFY(!removed.has_value());
        QVERIFY2(removed.error().code == ELOOP || removed.error().code == ENOTDIR,
                 qPrintable(QString::number(removed.error().code)));
        QCOMPARE(treeOf(m_precious), before);
        // Given as one path, the folder to empty may not be a link either.
        QVERIFY(!removeFolderContents(at(QStringLiteral("link-to-precious"))).has_value());
        QCOMPARE(treeOf(m_precious), before);
    }

    void wayDownRejectsDotDot()
    {
        const auto removed = removeFolderContents(at(QStringLiteral("sub")), QStringLiteral("../../precious"), {});
        QVERIFY(!removed.has_value());
        QCOMPARE(removed.error().code, EINVAL);
        verifyPreciousUntouched();
    }

    void aFailureNamesTheEntryAndStops()
    {
        if (::geteuid() == 0)
            QSKIP("root removes entries from a read-only folder");
        QVERIFY(QFile::setPermissions(at(QStringLiteral("sub/deeper")), QFile::ReadOwner | QFile::ExeOwner));
        const auto removed = removeEntry(m_root);
        QVERIFY(QFile::setPermissions(at(QStringLiteral("sub/deeper")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(!removed.has_value());
        QCOMPARE(removed.error().path, at(QStringLiteral("sub/deeper/two.bin")));
        QCOMPARE(removed.error().code, EACCES);
        verifyPreciousUntouched();
    }
};

QTEST_GUILESS_MAIN(EntryRemovalTest)
#include "tst_entryremoval.moc"
