#include "mediafolders/FolderTreeCache.h"

#include "core/JsonStreamWriter.h"

#include "RegistryTesting.h"
#include "support/LogCapture.h"

#include <QtTest>

using namespace rc;
using namespace rc::test;

namespace {

const QDateTime kNow(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);

// A folder at `path` holding one file and Day/Card/c.mov.
MediaFolder treeAt(const QString &path)
{
    MediaFolder folder = folderValue(path);
    folder.files.append(mediaFile(path, QStringLiteral("top.mov")));
    const MediaSubfolder card = subfolder(path + QStringLiteral("/Day"), QStringLiteral("Card"), {QStringLiteral("c.mov")});
    folder.subfolders.append(subfolder(path, QStringLiteral("Day"), {}, {card}));
    folder.recalculateCachedCounts();
    return folder;
}

// /m: top.mov, "Event" (a.mov, b.mov and Card/c.mov), "Event 2" (d.mov),
// "Stills" (e.jpg): siblings sharing a prefix, a nested folder, top files.
MediaFolder eventsTree()
{
    const QString m = QStringLiteral("/m");
    MediaFolder folder = folderValue(m);
    folder.files.append(mediaFile(m, QStringLiteral("top.mov")));
    const MediaSubfolder card = subfolder(m + QStringLiteral("/Event"), QStringLiteral("Card"), {QStringLiteral("c.mov")});
    folder.subfolders.append(subfolder(m, QStringLiteral("Event"), {QStringLiteral("a.mov"), QStringLiteral("b.mov")}, {card}));
    folder.subfolders.append(subfolder(m, QStringLiteral("Event 2"), {QStringLiteral("d.mov")}));
    folder.subfolders.append(subfolder(m, QStringLiteral("Stills"), {QStringLiteral("e.jpg")}));
    folder.recalculateCachedCounts();
    return folder;
}

QByteArray storedText(const CachedMediaFolderStructure &structure)
{
    QByteArray text;
    json::StreamWriter writer(text);
    structure.writeJson(writer);
    writer.finish();
    return text;
}

MediaSubfolder &named(QList<MediaSubfolder> &subfolders, QStringView name)
{
    for (MediaSubfolder &subfolder : subfolders)
        if (subfolder.name == name)
            return subfolder;
    qFatal("no such subfolder");
}

enum class TreeChange {
    none,
    fileDate,
    fileAddedFirst,
    fileRemoved,
    fileNameCase,
    sizeText,
    usage,
    nestedFileDate,
    folderDate,
    folderAddedBefore,
    folderRemoved,
    expanded,
    topFileDate,
    storedWithoutSizeText,
};

} // namespace

Q_DECLARE_METATYPE(TreeChange)

class FolderTreeCacheTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RegistryEnvironment> m_env;
    FakeClock m_clock{kNow};

private slots:
    void init() { m_env = std::make_unique<RegistryEnvironment>(); }
    void cleanup() { m_env.reset(); }

    // ---- where the folder lives ----------------------------------------------------------

    void placeOfTheFolder_data()
    {
        QTest::addColumn<QString>("relative"); // below the volumes folder, or absolute when it starts with "/"
        QTest::addColumn<std::optional<QString>>("volumeName");
        QTest::addColumn<std::optional<QString>>("relativePath");
        QTest::newRow("volume root") << QStringLiteral("Media") << std::optional<QString>(QStringLiteral("Media"))
                                     << std::optional<QString>(QStringLiteral("/"));
        QTest::newRow("deep on the volume")
            << QStringLiteral("Media/Projects/A") << std::optional<QString>(QStringLiteral("Media"))
            << std::optional<QString>(QStringLiteral("Projects/A"));
        QTest::newRow("its sibling sharing a prefix")
            << QStringLiteral("Media/Projects/A 2") << std::optional<QString>(QStringLiteral("Media"))
            << std::optional<QString>(QStringLiteral("Projects/A 2"));
        QTest::newRow("internal disk") << QStringLiteral("/Users/me/Movies")
                                       << std::optional<QString>(QStringLiteral("Macintosh HD"))
                                       << std::optional<QString>(QStringLiteral("Users/me/Movies"));
    }
    void placeOfTheFolder()
    {
        QFETCH(QString, relative);
        QFETCH(std::optional<QString>, volumeName);
        QFETCH(std::optional<QString>, relativePath);
        const QString path = relative.startsWith(u'/') ? relative : m_env->media().chopped(5) + relative;
        const CachedMediaFolderStructure s = makeCachedStructure(treeAt(path), {}, kNow);
        QCOMPARE(s.volumeName, volumeName);
        QCOMPARE(s.relativePath, relativePath);
        QCOMPARE(s.folderPath, path);
        QCOMPARE(s.lastScanDate, kNow);
        QCOMPARE(s.version, 1);
    }

    void theFileSystemIsRecordedWhereItIsKnown()
    {
        m_env->volumes().setFileSystemIdentity(m_env->media(), QStringLiteral("uuid:1234-ABCD"));
        const QString onVolume = m_env->media() + QStringLiteral("/Projects");
        QCOMPARE(makeCachedStructure(treeAt(onVolume), {}, kNow).volumeIdentity,
                 std::optional<QString>(QStringLiteral("uuid:1234-ABCD")));
        QCOMPARE(makeCachedStructure(treeAt(QStringLiteral("/Users/me/Movies")), {}, kNow).volumeIdentity,
                 std::nullopt);
    }

    void aFolderWithoutAResolvedPathStillConvertsItsTree()
    {
        MediaFolder folder = treeAt(QStringLiteral("/Volumes/Media/Gone"));
        folder.resolvedURL.reset();
        LogCapture log;
        const CachedMediaFolderStructure s = makeCachedStructure(folder, {}, kNow);
        QVERIFY(!s.volumeName);
        QVERIFY(!s.relativePath);
        QVERIFY(!s.rootItemCount);
        QCOMPARE(s.folderPath, QString());
        QCOMPARE(s.files.size(), 1);
        QCOMPARE(s.subfolders.at(0).subfolders.at(0).files.at(0).name, QStringLiteral("c.mov"));
        QCOMPARE(log.linesContaining(QStringLiteral("⚠️ [convertToCacheStatic] 볼륨 마운트 포인트 찾기 실패")).size(), 1);
    }

    void theRootCountListsEveryEntryOfTheFolderItself_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<std::optional<qint64>>("count");
        QTest::newRow("empty folder") << QStringList() << std::optional<qint64>(0);
        QTest::newRow("hidden and non-media entries count, deeper ones do not")
            << QStringList{QStringLiteral(".DS_Store"), QStringLiteral("notes.txt"), QStringLiteral("a.mov"),
                           QStringLiteral("Day/b.mov")}
            << std::optional<qint64>(4);
    }
    void theRootCountListsEveryEntryOfTheFolderItself()
    {
        QFETCH(QStringList, entries);
        QFETCH(std::optional<qint64>, count);
        const QString path = m_env->makeFolder(QStringLiteral("Counted"), entries);
        QCOMPARE(makeCachedStructure(folderValue(path), {}, kNow).rootItemCount, count);
    }

    void aFolderThatCannotBeListedHasNoRootCount()
    {
        const CachedMediaFolderStructure s = makeCachedStructure(treeAt(m_env->media() + QStringLiteral("/Gone")), {}, kNow);
        QVERIFY(!s.rootItemCount);
        QCOMPARE(s.subfolders.size(), 1);
    }

    void aSubfolderIsExpandedOnlyByItsExactPath_data()
    {
        QTest::addColumn<QString>("expanded");
        QTest::addColumn<bool>("dayExpanded");
        QTest::addColumn<bool>("cardExpanded");
        QTest::newRow("the inner one") << QStringLiteral("/m/Day/Card") << false << true;
        QTest::newRow("with a trailing slash") << QStringLiteral("/m/Day/") << false << false;
        QTest::newRow("a sibling's prefix") << QStringLiteral("/m/Da") << false << false;
    }
    void aSubfolderIsExpandedOnlyByItsExactPath()
    {
        QFETCH(QString, expanded);
        QFETCH(bool, dayExpanded);
        QFETCH(bool, cardExpanded);
        const CachedMediaFolderStructure s = makeCachedStructure(treeAt(QStringLiteral("/m")), {expanded}, kNow);
        QCOMPARE(s.subfolders.at(0).isExpanded, dayExpanded);
        QCOMPARE(s.subfolders.at(0).subfolders.at(0).isExpanded, cardExpanded);
    }

    // ---- against the stored structure -----------------------------------------------------

    void aStructureMadeAgainstTheStoredOneIsTheSameText_data()
    {
        QTest::addColumn<TreeChange>("change");
        // The top folders whose stored form is the stored one's, shared.
        QTest::addColumn<QStringList>("shared");
        const QString event = QStringLiteral("Event");
        const QString event2 = QStringLiteral("Event 2");
        const QString stills = QStringLiteral("Stills");
        QTest::newRow("nothing changed") << TreeChange::none << QStringList{event, event2, stills};
        QTest::newRow("a file's date") << TreeChange::fileDate << QStringList{event, stills};
        QTest::newRow("a file added before the others") << TreeChange::fileAddedFirst << QStringList{event, stills};
        QTest::newRow("a file removed") << TreeChange::fileRemoved << QStringList{event, stills};
        QTest::newRow("a file renamed in case only") << TreeChange::fileNameCase << QStringList{event, stills};
        QTest::newRow("a size text") << TreeChange::sizeText << QStringList{event, stills};
        QTest::newRow("a file now used") << TreeChange::usage << QStringList{event, stills};
        QTest::newRow("a file of a nested folder") << TreeChange::nestedFileDate << QStringList{event2, stills};
        QTest::newRow("a folder's own date") << TreeChange::folderDate << QStringList{event, stills};
        QTest::newRow("a folder added before its siblings") << TreeChange::folderAddedBefore
                                                            << QStringList{event, event2, stills};
        QTest::newRow("a folder removed") << TreeChange::folderRemoved << QStringList{event, stills};
        QTest::newRow("a folder expanded since") << TreeChange::expanded << QStringList{event, stills};
        QTest::newRow("a top file's date") << TreeChange::topFileDate << QStringList{event, event2, stills};
        QTest::newRow("stored without size texts") << TreeChange::storedWithoutSizeText << QStringList{};
    }
    void aStructureMadeAgainstTheStoredOneIsTheSameText()
    {
        QFETCH(TreeChange, change);
        QFETCH(QStringList, shared);
        const MediaFolder before = eventsTree();
        CachedMediaFolderStructure stored = makeCachedStructure(before, {}, kNow);
        MediaFolder after = before;
        QSet<QString> expanded;
        const QDateTime later = kNow.addDays(1);
        switch (change) {
        case TreeChange::none: break;
        case TreeChange::fileDate: named(after.subfolders, u"Event 2").files[0].modificationDate = later; break;
        case TreeChange::fileAddedFirst:
            named(after.subfolders, u"Event 2").files.prepend(mediaFile(QStringLiteral("/m/Event 2"), QStringLiteral("0.mov")));
            break;
        case TreeChange::fileRemoved: named(after.subfolders, u"Event 2").files.clear(); break;
        case TreeChange::fileNameCase: {
            MediaFile &file = named(after.subfolders, u"Event 2").files[0];
            file = mediaFile(QStringLiteral("/m/Event 2"), QStringLiteral("D.mov"));
            break;
        }
        case TreeChange::sizeText: named(after.subfolders, u"Event 2").files[0].size = QStringLiteral("16 B"); break;
        case TreeChange::usage: named(after.subfolders, u"Event 2").files[0].isUsed = true; break;
        case TreeChange::nestedFileDate:
            named(after.subfolders, u"Event").subfolders[0].files[0].modificationDate = later;
            break;
        case TreeChange::folderDate: named(after.subfolders, u"Event 2").lastModificationDate = later; break;
        case TreeChange::folderAddedBefore:
            after.subfolders.prepend(subfolder(QStringLiteral("/m"), QStringLiteral("A"), {QStringLiteral("x.mov")}));
            break;
        case TreeChange::folderRemoved: after.subfolders.removeAt(1); break;
        case TreeChange::expanded: expanded.insert(QStringLiteral("/m/Event 2")); break;
        case TreeChange::topFileDate: after.files[0].modificationDate = later; break;
        case TreeChange::storedWithoutSizeText: {
            // As an older build stored it: every size text absent.
            const auto clear = [](auto &self, QList<CachedMediaSubfolder> &subfolders) -> void {
                for (CachedMediaSubfolder &subfolder : subfolders) {
                    for (CachedMediaFile &file : subfolder.files)
                        file.sizeDisplay.reset();
                    self(self, subfolder.subfolders);
                }
            };
            clear(clear, stored.subfolders);
            break;
        }
        }
        after.recalculateCachedCounts();

        const CachedMediaFolderStructure made = makeCachedStructure(after, expanded, kNow, &stored);
        const CachedMediaFolderStructure fresh = makeCachedStructure(after, expanded, kNow);
        QCOMPARE(storedText(made), storedText(fresh));
        for (const CachedMediaSubfolder &top : made.subfolders) {
            const auto earlier = std::find_if(stored.subfolders.cbegin(), stored.subfolders.cend(),
                                              [&](const CachedMediaSubfolder &s) { return s.folderPath == top.folderPath; });
            // The stored record itself: its lists are the stored ones.
            const bool isShared = earlier != stored.subfolders.cend() && top == *earlier
                                  && top.files.constData() == earlier->files.constData()
                                  && top.subfolders.constData() == earlier->subfolders.constData();
            QVERIFY2(isShared == shared.contains(top.name), qPrintable(top.name));
        }
    }

    // ---- back into trees -----------------------------------------------------------------

    void rebuiltTreesKeepTheirIndexAndGetNewIds()
    {
        QVERIFY(rebuildTreesFromCache({}).isEmpty());
        const MediaFolder original = treeAt(QStringLiteral("/m"));
        const CachedMediaFolderStructure s = makeCachedStructure(original, {}, kNow);
        const QList<RebuiltTree> rebuilt = rebuildTreesFromCache({{7, s}, {2, s}});
        QCOMPARE(rebuilt.size(), 2);
        QCOMPARE(rebuilt.at(0).index, 7);
        QCOMPARE(rebuilt.at(1).index, 2);
        QCOMPARE(rebuilt.at(0).fileCount, 1);
        const MediaSubfolder &day = rebuilt.at(0).subs.at(0);
        QVERIFY(day.id != original.subfolders.at(0).id);
        QVERIFY(rebuilt.at(0).files.at(0).id != original.files.at(0).id);
        QCOMPARE(day.cachedTotalFileCount, 1); // recounted from Card
        QCOMPARE(day.subfolders.at(0).url, QStringLiteral("/m/Day/Card"));
        QCOMPARE(rebuilt.at(0).files.at(0).size, QStringLiteral("16 bytes"));
    }

    // ---- saving through the registry -------------------------------------------------------

    void aSaveWhoseGenerationMovedOnIsDropped_data()
    {
        QTest::addColumn<quint64>("registryGeneration"); // how often the folder's generation was raised
        QTest::addColumn<quint64>("generation");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("saved");
        QTest::newRow("no entry, generation 0") << quint64(0) << quint64(0) << false << true;
        QTest::newRow("current generation") << quint64(6) << quint64(6) << false << true;
        QTest::newRow("outdated generation") << quint64(6) << quint64(5) << false << false;
        QTest::newRow("forced, outdated") << quint64(6) << quint64(0) << true << true;
    }
    void aSaveWhoseGenerationMovedOnIsDropped()
    {
        QFETCH(quint64, registryGeneration);
        QFETCH(quint64, generation);
        QFETCH(bool, force);
        QFETCH(bool, saved);
        RegistryRig rig(m_clock);
        const MediaFolder folder = treeAt(m_env->makeFolder(QStringLiteral("Saved")));
        for (quint64 i = 0; i < registryGeneration; ++i)
            rig.registry().raiseFolderSaveGeneration(folder.id);
        await(rig.registry().convertToCacheStatic(folder, generation, force));
        QCOMPARE(rig.stores().structures.memoryStorage().contains(folder.id), saved);
        if (saved)
            QCOMPARE(rig.stores().structures.memoryStorage().value(folder.id).lastScanDate, kNow);
    }

    void loadFromCacheSaysWhatItFound()
    {
        RegistryRig rig(m_clock);
        const MediaFolder folder = treeAt(m_env->makeFolder(QStringLiteral("Found")));
        LogCapture log;
        QVERIFY(!rig.registry().loadFromCache(folder.id));
        QVERIFY(log.linesContaining(QStringLiteral("[loadFromCache]")).isEmpty());
        await(rig.registry().convertToCacheStatic(folder, 0, false));
        QVERIFY(rig.registry().loadFromCache(folder.id));
        QCOMPARE(log.linesContaining(QStringLiteral("📂 [loadFromCache] volumeName: Media, relativePath: Found")).size(),
                 1);
    }
};

QTEST_GUILESS_MAIN(FolderTreeCacheTest)
#include "tst_foldertreecache.moc"
