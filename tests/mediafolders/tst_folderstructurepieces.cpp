#include "core/JsonStreamCodec.h"
#include "mediafolders/FolderStructureFiles.h"
#include "mediafolders/FolderStructurePieces.h"
#include "mediafolders/MediaFolderStructureStorageManager.h"
#include "mediafolders/StructurePiecesAhead.h"
#include "platform/AtomicFile.h"

#include "RegistryTesting.h"
#include "support/LogCapture.h"

#include <QCryptographicHash>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace rc;
using namespace rc::test;

namespace {

const QDateTime kScanned(QDate(2026, 3, 4), QTime(9, 30), Qt::UTC);

CachedMediaSubfolder folderOf(const QString &parent, const QString &name, int files)
{
    CachedMediaSubfolder sub;
    sub.name = name;
    sub.folderPath = parent + u'/' + name;
    sub.modificationDate = kScanned.addDays(-1);
    for (int i = 0; i < files; ++i) {
        CachedMediaFile file;
        file.name = QStringLiteral("C%1.MP4").arg(i, 4, 10, QLatin1Char('0'));
        file.filePath = sub.folderPath + u'/' + file.name;
        file.relativePath = file.filePath.mid(QStringLiteral("/Volumes/Media/Shoot").size());
        file.sizeBytes = 1000 + i;
        file.modificationDate = kScanned.addSecs(-i);
        sub.files.append(file);
    }
    return sub;
}

// `folders` folders of `filesEach` files at the top (the first with `extra`
// more), or inside one folder "All" when `nested`, and `wide` files directly
// in a folder "Wide" with two small ones.
CachedMediaFolderStructure structureOf(const QUuid &id, int folders, int filesEach, bool nested = false, int wide = 0,
                                       int extra = 0)
{
    CachedMediaFolderStructure s;
    s.folderId = id;
    s.folderPath = QStringLiteral("/Volumes/Media/Shoot");
    s.lastScanDate = kScanned;
    s.rootItemCount = 3;
    s.files = folderOf(s.folderPath, QStringLiteral("top"), 2).files;
    QList<CachedMediaSubfolder> days;
    const QString parent = nested ? s.folderPath + QStringLiteral("/All") : s.folderPath;
    for (int i = 0; i < folders; ++i)
        days.append(folderOf(parent, QStringLiteral("Day %1").arg(i, 3, 10, QLatin1Char('0')),
                             filesEach + (i == 0 ? extra : 0)));
    if (nested) {
        CachedMediaSubfolder all = folderOf(s.folderPath, QStringLiteral("All"), 1);
        all.subfolders = days;
        s.subfolders.append(all);
    } else {
        s.subfolders = days;
    }
    if (wide > 0) {
        CachedMediaSubfolder w = folderOf(s.folderPath, QStringLiteral("Wide"), wide);
        w.subfolders = {folderOf(w.folderPath, QStringLiteral("a"), 3), folderOf(w.folderPath, QStringLiteral("b"), 3)};
        s.subfolders.append(w);
    }
    return s;
}

QByteArray encoded(const CachedMediaFolderStructure &s)
{
    return *json::sharedJSONEncoder().encode(s);
}

QString fileOf(const RegistryEnvironment &env, const QUuid &id)
{
    return env.storageFile(QStringLiteral("folder_structures/") + json::uuidText(id) + QStringLiteral(".json"));
}

QString piecesOf(const RegistryEnvironment &env, const QUuid &id)
{
    return structurefiles::piecesDirectory(fileOf(env, id));
}

// Piece name -> inode: a piece written again has a new one.
QHash<QString, quint64> piecesOnDisk(const RegistryEnvironment &env, const QUuid &id)
{
    QHash<QString, quint64> pieces;
    const QDir dir(piecesOf(env, id));
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        struct stat st {};
        ::stat(QFile::encodeName(dir.filePath(name)).constData(), &st);
        pieces.insert(name, quint64(st.st_ino));
    }
    return pieces;
}

CachedMediaSubfolder *folderNamed(CachedMediaFolderStructure &s, const QString &name)
{
    for (CachedMediaSubfolder &sub : s.subfolders)
        if (sub.name == name)
            return &sub;
    return nullptr;
}

// Pieces written ahead of `s`'s save: its top-level subfolders come from a
// walk (only their paths), converted to their stored form in `s`.
std::shared_ptr<StructurePiecesAhead> aheadOf(const QString &recordPath, const CachedMediaFolderStructure &s,
                                              CancellationToken token = CancellationToken::none())
{
    QHash<QString, CachedMediaSubfolder> byPath;
    for (const CachedMediaSubfolder &sub : s.subfolders)
        byPath.insert(sub.folderPath, sub);
    return std::make_shared<StructurePiecesAhead>(
        recordPath, s.folderPath, [byPath](const MediaSubfolder &walked) { return byPath.value(walked.url); }, token);
}

// The walk's ends of `s`'s top-level subfolders [from, to) in `order`:
// "tree" order, "pairs" swapped (each second one ends first), or "last"
// first (nothing can go before the walk's end).
void walkInto(StructurePiecesAhead &ahead, const CachedMediaFolderStructure &s, const QString &order,
              qsizetype from = 0, qsizetype to = -1)
{
    const qsizetype count = s.subfolders.size();
    if (to < 0)
        to = count;
    std::vector<qsizetype> indices;
    for (qsizetype i = from; i < to; ++i)
        indices.push_back(i);
    if (order == QLatin1String("pairs"))
        for (size_t i = 0; i + 1 < indices.size(); i += 2)
            std::swap(indices[i], indices[i + 1]);
    else if (order == QLatin1String("last"))
        std::reverse(indices.begin(), indices.end());
    for (const qsizetype i : indices) {
        MediaSubfolder walked;
        walked.url = s.subfolders.at(i).folderPath;
        walked.name = s.subfolders.at(i).name;
        ahead.topSubfolderWalked(i, count, walked);
    }
}

// A piece's text with its file records whole, as the former writer wrote
// every piece.
QByteArray wholeRecordsOf(const QByteArray &piece, const QString &root)
{
    QList<CachedMediaSubfolder> run;
    {
        const FileRecordsBelow below(root);
        run = *json::decodeStreamed<QList<CachedMediaSubfolder>>(piece);
    }
    return *json::sharedJSONEncoder().encode(run);
}

} // namespace

class FolderStructurePiecesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<RegistryEnvironment> m_env;
    const QUuid a = QUuid::createUuid();

private slots:
    void init() { m_env = std::make_unique<RegistryEnvironment>(); }
    void cleanup()
    {
        platform::setFileWriteCallsForTesting({});
        m_env.reset();
    }

    // Whatever the shape, every way of reading gives back the record that was
    // saved, byte for byte; only a tree larger than a few pieces is cut.
    void aSavedStructureComesBackWhole_data()
    {
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("filesEach");
        QTest::addColumn<bool>("nested");
        QTest::addColumn<int>("wide");
        QTest::addColumn<int>("extra");
        QTest::addColumn<bool>("inPieces");
        // 2 x 8192 records below the top: 1024 folders of 15 files.
        QTest::newRow("at the bound: one file") << 1024 << 15 << false << 0 << 0 << false;
        QTest::newRow("one record more: pieces") << 1024 << 15 << false << 0 << 1 << true;
        QTest::newRow("many small folders at the top") << 1200 << 20 << false << 0 << 0 << true;
        QTest::newRow("small folders inside one large one") << 1200 << 20 << true << 0 << 0 << true;
        QTest::newRow("a folder of many files with small folders") << 10 << 20 << false << 20000 << 0 << true;
        // Nothing small enough for a piece: the record holds it all.
        QTest::newRow("folders each too large for a piece") << 3 << 9000 << false << 0 << 0 << false;
        QTest::newRow("empty folders") << 20000 << 0 << false << 0 << 0 << true;
    }
    void aSavedStructureComesBackWhole()
    {
        QFETCH(int, folders);
        QFETCH(int, filesEach);
        QFETCH(bool, nested);
        QFETCH(int, wide);
        QFETCH(int, extra);
        QFETCH(bool, inPieces);
        const CachedMediaFolderStructure saved = structureOf(a, folders, filesEach, nested, wide, extra);
        {
            MediaFolderStructureStorageManager store;
            store.save(a, saved);
            store.waitForPendingWrites();
        }
        QCOMPARE(QFileInfo::exists(piecesOf(*m_env, a)), inPieces);
        if (!inPieces)
            QVERIFY(readBytes(fileOf(*m_env, a)) == encoded(saved));
        else
            QVERIFY(!piecesOnDisk(*m_env, a).isEmpty());

        MediaFolderStructureStorageManager byId;
        const std::optional<CachedMediaFolderStructure> read = byId.loadStructure(a);
        QVERIFY(read);
        QVERIFY(encoded(*read) == encoded(saved));

        MediaFolderStructureStorageManager inBackground;
        await(inBackground.loadAllInBackground());
        QVERIFY(encoded(inBackground.memoryStorage().value(a)) == encoded(saved));
    }

    // A piece is taken as written only where the file of its name holds its
    // very text; another text there (a damaged file, or another piece's under
    // the same name) is left as it is and the piece goes under a name of its
    // own, so a record naming either one reads what it named.
    void aPieceIsTakenOnlyWhereItsNameHoldsItsText_data()
    {
        QTest::addColumn<QString>("there"); // what the file of the piece's name holds
        QTest::newRow("its own text: taken as it is") << QStringLiteral("same");
        QTest::newRow("another piece's text") << QStringLiteral("other");
        QTest::newRow("its text cut short") << QStringLiteral("cut");
        QTest::newRow("its text and one byte more") << QStringLiteral("longer");
        QTest::newRow("nothing: an empty file") << QStringLiteral("empty");
    }
    void aPieceIsTakenOnlyWhereItsNameHoldsItsText()
    {
        QFETCH(QString, there);
        const CachedMediaFolderStructure s = structureOf(a, 40, 5);
        const QList<CachedMediaSubfolder> run = s.subfolders.mid(0, 20);
        const QList<CachedMediaSubfolder> other = s.subfolders.mid(20, 20);
        // What the piece's own text is, and the name it takes where no file is.
        QTemporaryDir fresh;
        const auto name = structurefiles::writePiece(fresh.path(), s.folderPath, run, nullptr);
        QVERIFY(name);
        const QByteArray text = readBytes(fresh.path() + u'/' + *name);
        const auto otherName = structurefiles::writePiece(fresh.path(), s.folderPath, other, nullptr);
        QVERIFY(otherName);
        QByteArray held = readBytes(fresh.path() + u'/' + *otherName);
        if (there == QLatin1String("same"))
            held = text;
        else if (there == QLatin1String("cut"))
            held = text.first(text.size() - 1);
        else if (there == QLatin1String("longer"))
            held = text + ' ';
        else if (there == QLatin1String("empty"))
            held.clear();

        const QString directory = piecesOf(*m_env, a);
        QVERIFY(QDir().mkpath(directory));
        {
            QFile file(directory + u'/' + *name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(held);
        }
        const QHash<QString, quint64> before = piecesOnDisk(*m_env, a);
        bool created = false;
        const auto taken = structurefiles::writePiece(directory, s.folderPath, run, &created);
        QVERIFY(taken);
        QCOMPARE(readBytes(directory + u'/' + *name), held); // never written over
        QCOMPARE(readBytes(directory + u'/' + *taken), text);
        if (there == QLatin1String("same")) {
            QCOMPARE(*taken, *name);
            QVERIFY(!created);
            QCOMPARE(piecesOnDisk(*m_env, a), before);
        } else {
            QVERIFY(*taken != *name);
            QVERIFY(created);
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}\\.json$")).match(*taken).hasMatch());
            // The same text again finds its own file under that name.
            bool again = true;
            QCOMPARE(*structurefiles::writePiece(directory, s.folderPath, run, &again), *taken);
            QVERIFY(!again);
        }
    }

    // A store written by the former writer (pieces named by the MD5 of their
    // text, their file records whole) reads as it is; a save after a change
    // keeps those pieces it still names beside the new ones, and the store
    // of both kinds reads back whole.
    void piecesNamedByTheFormerDigestStillRead_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("read as it is, saved unchanged") << false;
        QTest::newRow("a folder changed: both kinds of names") << true;
    }
    void piecesNamedByTheFormerDigestStillRead()
    {
        QFETCH(bool, changed);
        CachedMediaFolderStructure s = structureOf(a, 1600, 20);
        {
            MediaFolderStructureStorageManager store;
            store.save(a, s);
            store.waitForPendingWrites();
        }
        // Each piece and the record as the former writer named them.
        const QString directory = piecesOf(*m_env, a);
        QByteArray record = readBytes(fileOf(*m_env, a));
        QSet<QString> formerNames;
        for (const QString &name : QDir(directory).entryList(QDir::Files)) {
            const QByteArray text = wholeRecordsOf(readBytes(directory + u'/' + name), s.folderPath);
            QVERIFY(text.contains("\"relativePath\""));
            QVERIFY(QFile::remove(directory + u'/' + name));
            {
                QFile file(directory + u'/' + name);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(text);
            }
            const QString former =
                QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex()) + ".json";
            QVERIFY(QFile::rename(directory + u'/' + name, directory + u'/' + former));
            record.replace(name.toLatin1(), former.toLatin1());
            formerNames.insert(former);
        }
        {
            QFile file(fileOf(*m_env, a));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(record);
        }
        // Read as the start reads the structures, which tells the store
        // what the record names.
        MediaFolderStructureStorageManager store;
        await(store.loadAllInBackground());
        QVERIFY(encoded(store.memoryStorage().value(a)) == encoded(s));

        if (changed)
            folderNamed(s, QStringLiteral("Day 800"))->files[3].sizeBytes += 1;
        store.save(a, s);
        store.waitForPendingWrites();
        const QHash<QString, quint64> after = piecesOnDisk(*m_env, a);
        qsizetype former = 0;
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            former += formerNames.contains(it.key()) ? 1 : 0;
        QCOMPARE(former, formerNames.size() - (changed ? 1 : 0));
        QCOMPARE(after.size(), formerNames.size());
        MediaFolderStructureStorageManager restarted;
        QVERIFY(encoded(*restarted.loadStructure(a)) == encoded(s));
        MediaFolderStructureStorageManager inBackground;
        await(inBackground.loadAllInBackground());
        QVERIFY(encoded(inBackground.memoryStorage().value(a)) == encoded(s));
    }

    // A piece's file records leave out their paths below the folder it was
    // written for: a save whose folder path is another one (the same files
    // recorded below "/Volumes/Media") takes none of the pieces stored or
    // written ahead below the former path, and reads back as saved.
    void piecesBelowAnotherFolderPathAreNotTaken_data()
    {
        QTest::addColumn<bool>("ahead"); // else stored by the former save
        QTest::newRow("stored below the former path") << false;
        QTest::newRow("written ahead below the former path") << true;
    }
    void piecesBelowAnotherFolderPathAreNotTaken()
    {
        QFETCH(bool, ahead);
        const CachedMediaFolderStructure former = structureOf(a, 1600, 20);
        CachedMediaFolderStructure moved = former;
        moved.folderPath = QStringLiteral("/Volumes/Media");
        MediaFolderStructureStorageManager store;
        std::shared_ptr<StructurePiecesAhead> pieces;
        if (ahead) {
            pieces = aheadOf(store.structureFilePath(a), former);
            walkInto(*pieces, former, QStringLiteral("tree"));
            pieces->walkEnded();
            pieces->settle();
            QVERIFY(!pieces->finish().created.isEmpty());
        } else {
            store.save(a, former);
            store.waitForPendingWrites();
        }
        store.save(a, moved, pieces);
        store.waitForPendingWrites();
        MediaFolderStructureStorageManager restarted;
        const std::optional<CachedMediaFolderStructure> read = restarted.loadStructure(a);
        QVERIFY(read);
        QVERIFY(encoded(*read) == encoded(moved));
    }

    // A save after a change writes the pieces holding it and keeps the rest
    // as they are (the same files); pieces no longer named are gone.
    void aSaveRewritesOnlyThePiecesThatChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a file's size") << QStringLiteral("size");
        QTest::newRow("a folder added") << QStringLiteral("add");
        QTest::newRow("a folder removed") << QStringLiteral("remove");
        QTest::newRow("the first folder's file added") << QStringLiteral("first");
        QTest::newRow("the last folder's date") << QStringLiteral("last");
        QTest::newRow("a file of a nested folder") << QStringLiteral("nested");
        QTest::newRow("nothing") << QStringLiteral("nothing");
    }
    void aSaveRewritesOnlyThePiecesThatChanged()
    {
        QFETCH(QString, change);
        const bool nested = change == QLatin1String("nested");
        CachedMediaFolderStructure s = structureOf(a, 1600, 20, nested);
        MediaFolderStructureStorageManager store;
        store.save(a, s);
        store.waitForPendingWrites();
        const QHash<QString, quint64> before = piecesOnDisk(*m_env, a);
        QVERIFY(before.size() >= 4);

        QList<CachedMediaSubfolder> &days = nested ? s.subfolders[0].subfolders : s.subfolders;
        if (change == QLatin1String("size") || nested)
            days[800].files[3].sizeBytes += 1;
        else if (change == QLatin1String("add"))
            days.insert(801, folderOf(s.folderPath, QStringLiteral("Day 800 b"), 20));
        else if (change == QLatin1String("remove"))
            days.removeAt(800);
        else if (change == QLatin1String("first"))
            days[0].files.append(folderOf(days[0].folderPath, QStringLiteral("x"), 1).files);
        else if (change == QLatin1String("last"))
            days.last().modificationDate = kScanned;
        s.lastScanDate = kScanned.addDays(1);
        store.save(a, s);
        store.waitForPendingWrites();

        const QHash<QString, quint64> after = piecesOnDisk(*m_env, a);
        qsizetype kept = 0;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (before.contains(it.key())) {
                QCOMPARE(it.value(), before.value(it.key())); // not written again
                ++kept;
            }
        }
        const qsizetype written = after.size() - kept;
        if (change == QLatin1String("nothing")) {
            QCOMPARE(written, 0);
            QCOMPARE(after.size(), before.size());
        } else {
            QVERIFY2(written >= 1 && written <= 2, qPrintable(QString::number(written)));
            QVERIFY2(before.size() - kept <= 2, qPrintable(QString::number(before.size() - kept)));
        }
        MediaFolderStructureStorageManager restarted;
        const std::optional<CachedMediaFolderStructure> read = restarted.loadStructure(a);
        QVERIFY(read);
        QVERIFY(encoded(*read) == encoded(s));
    }

    void aTreeThatShrankIsOneFileAgainAndDeletionTakesThePieces()
    {
        MediaFolderStructureStorageManager store;
        store.save(a, structureOf(a, 1200, 20));
        store.waitForPendingWrites();
        QVERIFY(QFileInfo::exists(piecesOf(*m_env, a)));
        const CachedMediaFolderStructure small = structureOf(a, 3, 2);
        store.save(a, small);
        store.waitForPendingWrites();
        QVERIFY(!QFileInfo::exists(piecesOf(*m_env, a)));
        QVERIFY(readBytes(fileOf(*m_env, a)) == encoded(small));

        store.save(a, structureOf(a, 1200, 20));
        store.waitForPendingWrites();
        store.deleteStructure(a);
        store.waitForPendingWrites();
        QVERIFY(!QFileInfo::exists(fileOf(*m_env, a)));
        QVERIFY(!QFileInfo::exists(piecesOf(*m_env, a)));
    }

    // A structure whose pieces are not all there, or whose record names
    // something that is no piece, is no structure: never a shorter tree.
    void anIncompleteStructureIsNotRead_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("a piece missing") << QStringLiteral("missing");
        QTest::newRow("a piece cut short") << QStringLiteral("cut");
        QTest::newRow("a name leading out of the pieces' folder") << QStringLiteral("outside");
        QTest::newRow("a piece naming another piece") << QStringLiteral("nested");
    }
    void anIncompleteStructureIsNotRead()
    {
        QFETCH(QString, damage);
        {
            MediaFolderStructureStorageManager store;
            store.save(a, structureOf(a, 1600, 20));
            store.waitForPendingWrites();
        }
        const QString directory = piecesOf(*m_env, a);
        const QStringList pieces = QDir(directory).entryList(QDir::Files, QDir::Name);
        QVERIFY(pieces.size() > 2);
        const QString victim = directory + u'/' + pieces.at(1);
        QByteArray record = readBytes(fileOf(*m_env, a));
        if (damage == QLatin1String("missing")) {
            QVERIFY(QFile::remove(victim));
        } else if (damage == QLatin1String("cut")) {
            const QByteArray text = readBytes(victim);
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text.first(text.size() / 2));
        } else if (damage == QLatin1String("outside")) {
            // A real file of the right form, one folder up.
            QVERIFY(QFile::copy(victim, m_env->storageFile(QStringLiteral("folder_structures/") + pieces.at(1))));
            record.replace(pieces.at(1).toLatin1(), "../" + pieces.at(1).toLatin1());
        } else {
            QByteArray text = readBytes(victim);
            text.replace("\"subfolders\":[]", "\"storedIn\":\"" + pieces.at(2).toLatin1() + "\",\"subfolders\":[]");
            QFile file(victim);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(text);
        }
        if (damage == QLatin1String("outside")) {
            QFile file(fileOf(*m_env, a));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(record);
        }
        QVERIFY(!structurefiles::readStructure(fileOf(*m_env, a)));

        MediaFolderStructureStorageManager restarted;
        LogCapture log;
        await(restarted.loadAllInBackground());
        QVERIFY(!restarted.memoryStorage().contains(a));
        QCOMPARE(log.linesContaining(QStringLiteral("폴더 로드 실패 ") + json::uuidText(a)).size(), 1);
        QVERIFY(!restarted.loadStructure(a));
    }

    // The disk fills up during the second save: the first structure stays
    // readable, whole, with the pieces it names.
    void aFailedSaveLeavesTheFormerStructureWhole_data()
    {
        QTest::addColumn<int>("failingWrite"); // of the second save's files
        // Synced in turn: the two new pieces, their folder, the record.
        QTest::newRow("the first new piece") << 0;
        QTest::newRow("the second new piece") << 1;
        QTest::newRow("the pieces' folder, once after the last piece") << 2;
        QTest::newRow("the record, after the pieces' folder") << 3;
    }
    void aFailedSaveLeavesTheFormerStructureWhole()
    {
        QFETCH(int, failingWrite);
        const CachedMediaFolderStructure first = structureOf(a, 1600, 20);
        MediaFolderStructureStorageManager store;
        store.save(a, first);
        store.waitForPendingWrites();
        const QHash<QString, quint64> before = piecesOnDisk(*m_env, a);

        CachedMediaFolderStructure second = first;
        folderNamed(second, QStringLiteral("Day 010"))->files[0].sizeBytes += 1;
        folderNamed(second, QStringLiteral("Day 1590"))->files[0].sizeBytes += 1;
        // Two new pieces, their folder, then the record: the n-th sync fails.
        auto synced = std::make_shared<std::atomic<int>>(0);
        platform::FileWriteCalls calls;
        calls.fsync = [synced, failingWrite](int fd) {
            if (synced->fetch_add(1) == failingWrite) {
                errno = ENOSPC;
                return -1;
            }
            return ::fsync(fd);
        };
        platform::setFileWriteCallsForTesting(calls);
        LogCapture log;
        store.save(a, second);
        store.waitForPendingWrites();
        platform::setFileWriteCallsForTesting({});
        QCOMPARE(log.linesContaining(QStringLiteral("개별 저장 실패 ") + json::uuidText(a)).size(), 1);

        MediaFolderStructureStorageManager restarted;
        const std::optional<CachedMediaFolderStructure> read = restarted.loadStructure(a);
        QVERIFY(read);
        QVERIFY(encoded(*read) == encoded(first));
        const QHash<QString, quint64> after = piecesOnDisk(*m_env, a);
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());

        // The next save that succeeds takes the tree to the disk and clears
        // what the failed one left.
        store.save(a, second);
        store.waitForPendingWrites();
        MediaFolderStructureStorageManager again;
        QVERIFY(encoded(*again.loadStructure(a)) == encoded(second));
        QCOMPARE(piecesOnDisk(*m_env, a).size(), before.size());
    }

    // Pieces written while the walk runs store exactly the files the save
    // after the walk stores, whatever order the folders' walks end in; the
    // save finds them there and writes no piece again. Told that the walk
    // has ended, they take the last run too, unless a folder never came.
    void piecesWrittenAheadStoreWhatTheSaveAfterTheWalkStores_data()
    {
        QTest::addColumn<int>("folders");
        QTest::addColumn<int>("filesEach");
        QTest::addColumn<bool>("nested");
        QTest::addColumn<int>("wide");
        QTest::addColumn<int>("extra");
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("ahead"); // any piece written ahead
        QTest::addColumn<QString>("end"); // "not told", "told", "told, the last folder missing"
        const QString notTold = QStringLiteral("not told");
        const QString told = QStringLiteral("told");
        const QString missing = QStringLiteral("told, the last folder missing");
        // 2 x 8192 records below the top: 1024 folders of 15 files.
        QTest::newRow("at the bound: one file, nothing ahead") << 1024 << 15 << false << 0 << 0 << QStringLiteral("tree") << false << notTold;
        QTest::newRow("one record more: pieces") << 1024 << 15 << false << 0 << 1 << QStringLiteral("tree") << true << notTold;
        QTest::newRow("many small folders, in tree order") << 1600 << 20 << false << 0 << 0 << QStringLiteral("tree") << true << notTold;
        QTest::newRow("many small folders, pairs ending swapped") << 1600 << 20 << false << 0 << 0 << QStringLiteral("pairs") << true << notTold;
        QTest::newRow("many small folders, the last ending first") << 1600 << 20 << false << 0 << 0 << QStringLiteral("last") << true << notTold;
        QTest::newRow("small folders inside one large one") << 1200 << 20 << true << 0 << 0 << QStringLiteral("tree") << true << notTold;
        QTest::newRow("a folder of many files with small folders") << 10 << 20 << false << 20000 << 0 << QStringLiteral("pairs") << true << notTold;
        QTest::newRow("folders each too large for a piece") << 3 << 9000 << false << 0 << 0 << QStringLiteral("tree") << false << notTold;
        QTest::newRow("walk's end told: at the bound, still one file") << 1024 << 15 << false << 0 << 0 << QStringLiteral("tree") << false << told;
        QTest::newRow("walk's end told: one record more") << 1024 << 15 << false << 0 << 1 << QStringLiteral("tree") << true << told;
        QTest::newRow("walk's end told: in tree order") << 1600 << 20 << false << 0 << 0 << QStringLiteral("tree") << true << told;
        QTest::newRow("walk's end told: the last ending first") << 1600 << 20 << false << 0 << 0 << QStringLiteral("last") << true << told;
        QTest::newRow("walk's end told: small folders inside one large one") << 1200 << 20 << true << 0 << 0 << QStringLiteral("tree") << true << told;
        QTest::newRow("walk's end told: folders each too large") << 3 << 9000 << false << 0 << 0 << QStringLiteral("tree") << false << told;
        QTest::newRow("walk's end told, the last folder missing") << 1600 << 20 << false << 0 << 0 << QStringLiteral("tree") << true << missing;
        QTest::newRow("walk's end told, the last folder missing, pairs") << 1600 << 20 << false << 0 << 0 << QStringLiteral("pairs") << true << missing;
    }
    void piecesWrittenAheadStoreWhatTheSaveAfterTheWalkStores()
    {
        QFETCH(int, folders);
        QFETCH(int, filesEach);
        QFETCH(bool, nested);
        QFETCH(int, wide);
        QFETCH(int, extra);
        QFETCH(QString, order);
        QFETCH(bool, ahead);
        QFETCH(QString, end);
        const CachedMediaFolderStructure s = structureOf(a, folders, filesEach, nested, wide, extra);
        MediaFolderStructureStorageManager store;
        const std::shared_ptr<StructurePiecesAhead> pieces = aheadOf(store.structureFilePath(a), s);
        const bool lastMissing = end == QLatin1String("told, the last folder missing");
        walkInto(*pieces, s, order, 0, lastMissing ? s.subfolders.size() - 1 : -1);
        if (end != QLatin1String("not told")) {
            pieces->walkEnded();
            // Every folder that came is converted when it returns.
            QCOMPARE(pieces->converted().size(), s.subfolders.size() - (lastMissing ? 1 : 0));
        }
        pieces->settle();
        const StructurePiecesAhead::Written early = pieces->finish();
        QCOMPARE(!early.created.isEmpty(), ahead);
        QVERIFY(!early.failure);
        const QHash<QString, quint64> aheadOnDisk = piecesOnDisk(*m_env, a);
        QCOMPARE(aheadOnDisk.size(), early.created.size());

        store.save(a, s, pieces);
        store.waitForPendingWrites();
        QVERIFY(storedFiles(fileOf(*m_env, a)) == filesSavedAfterTheWalk(s));
        // The save took every piece written ahead as it was: the last run
        // at most was left to it, none once the walk's end was told, and
        // what the missing folder ends when it never came.
        const QHash<QString, quint64> after = piecesOnDisk(*m_env, a);
        for (auto it = aheadOnDisk.cbegin(); it != aheadOnDisk.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
        const qsizetype left = after.size() - aheadOnDisk.size();
        if (lastMissing)
            QVERIFY2(left >= 1, qPrintable(QString::number(left)));
        else if (end == QLatin1String("told"))
            QCOMPARE(left, 0);
        else
            QVERIFY2(left <= 1, qPrintable(QString::number(left)));
        MediaFolderStructureStorageManager restarted;
        QVERIFY(encoded(*restarted.loadStructure(a)) == encoded(s));
    }

    // A rescan whose runs equal stored pieces writes none of them again
    // (ahead or in the save), and its other pieces replace the changed ones.
    void piecesAheadThatAreStoredAlreadyAreNotWrittenAgain_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("nothing changed") << false;
        QTest::newRow("a folder in the middle changed") << true;
    }
    void piecesAheadThatAreStoredAlreadyAreNotWrittenAgain()
    {
        QFETCH(bool, changed);
        CachedMediaFolderStructure s = structureOf(a, 1600, 20);
        MediaFolderStructureStorageManager store;
        store.save(a, s);
        store.waitForPendingWrites();
        const QHash<QString, quint64> before = piecesOnDisk(*m_env, a);
        if (changed)
            folderNamed(s, QStringLiteral("Day 800"))->files[3].sizeBytes += 1;
        s.lastScanDate = kScanned.addDays(1);

        const std::shared_ptr<StructurePiecesAhead> pieces = aheadOf(store.structureFilePath(a), s);
        walkInto(*pieces, s, QStringLiteral("tree"));
        pieces->settle();
        const StructurePiecesAhead::Written early = pieces->finish();
        QVERIFY(early.created.size() <= (changed ? 1 : 0));
        QVERIFY(early.pieces.names.size() >= before.size() - 1); // found there, not written
        store.save(a, s, pieces);
        store.waitForPendingWrites();

        const QHash<QString, quint64> after = piecesOnDisk(*m_env, a);
        qsizetype kept = 0;
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (before.contains(it.key())) {
                QCOMPARE(it.value(), before.value(it.key()));
                ++kept;
            }
        QCOMPARE(after.size() - kept, changed ? 1 : 0);
        QVERIFY(storedFiles(fileOf(*m_env, a)) == filesSavedAfterTheWalk(s));
    }

    // A scan that ends without a save (cancelled, not committed) removes
    // the pieces it wrote ahead, and no piece a record names: neither the
    // former record's nor one a save since has named.
    void piecesAheadOfASaveThatDoesNotComeAreRemoved_data()
    {
        QTest::addColumn<bool>("stored"); // a former record
        QTest::addColumn<bool>("namedSince"); // a save since names a piece written ahead
        QTest::newRow("the first scan of a folder") << false << false;
        QTest::newRow("a rescan: the former record stays whole") << true << false;
        QTest::newRow("a piece a save named meanwhile stays") << true << true;
    }
    void piecesAheadOfASaveThatDoesNotComeAreRemoved()
    {
        QFETCH(bool, stored);
        QFETCH(bool, namedSince);
        const CachedMediaFolderStructure former = structureOf(a, 1600, 20);
        MediaFolderStructureStorageManager store;
        if (stored) {
            store.save(a, former);
            store.waitForPendingWrites();
        }
        const QHash<QString, quint64> before = piecesOnDisk(*m_env, a);
        const QMap<QString, QByteArray> formerFiles = stored ? storedFiles(fileOf(*m_env, a)) : QMap<QString, QByteArray>();
        // Every folder of the first half changed: new pieces.
        CachedMediaFolderStructure s = former;
        for (qsizetype i = 0; i < 800; ++i)
            s.subfolders[i].files[0].sizeBytes += 7;

        CancellationToken token;
        const std::shared_ptr<StructurePiecesAhead> pieces = aheadOf(store.structureFilePath(a), s, token);
        walkInto(*pieces, s, QStringLiteral("tree"), 0, 800);
        QTRY_VERIFY(piecesOnDisk(*m_env, a).size() >= before.size() + 3);
        token.cancel();
        walkInto(*pieces, s, QStringLiteral("tree"), 800);
        const StructurePiecesAhead::Written early = pieces->finish();
        QVERIFY(early.created.size() >= 3);
        QCOMPARE(piecesOnDisk(*m_env, a).size(), before.size() + early.created.size()); // none after the cancel
        CachedMediaFolderStructure since = former;
        if (namedSince) {
            // The same change in the first folders, saved meanwhile: its
            // first piece is the first one written ahead.
            for (qsizetype i = 0; i < 800; ++i)
                since.subfolders[i].files[0].sizeBytes += 7;
            store.save(a, since);
        }
        store.discardPiecesAhead(a, pieces);
        store.waitForPendingWrites();

        if (!stored) {
            QVERIFY(!QFileInfo::exists(piecesOf(*m_env, a)));
            return;
        }
        const QHash<QString, quint64> after = piecesOnDisk(*m_env, a);
        if (namedSince) {
            QVERIFY(storedFiles(fileOf(*m_env, a)) == filesSavedAfterTheWalk(since));
            return;
        }
        QCOMPARE(after, before);
        QVERIFY(storedFiles(fileOf(*m_env, a)) == formerFiles);
    }

    // The disk refuses a piece written ahead: the writing ahead stops, the
    // save writes what is left itself and fails as any save does when the
    // disk still refuses, the former structure whole; once it takes writes
    // again the save succeeds.
    void aPieceAheadThatFailsLeavesItToTheSave_data()
    {
        QTest::addColumn<bool>("stillRefused"); // when the save comes
        QTest::newRow("the disk still refuses: the save fails") << true;
        QTest::newRow("the disk takes writes again: the save succeeds") << false;
    }
    void aPieceAheadThatFailsLeavesItToTheSave()
    {
        QFETCH(bool, stillRefused);
        const CachedMediaFolderStructure former = structureOf(a, 1600, 20);
        MediaFolderStructureStorageManager store;
        store.save(a, former);
        store.waitForPendingWrites();
        const QHash<QString, quint64> before = piecesOnDisk(*m_env, a);
        const QMap<QString, QByteArray> formerFiles = storedFiles(fileOf(*m_env, a));
        CachedMediaFolderStructure s = former;
        for (CachedMediaSubfolder &sub : s.subfolders)
            sub.files[0].sizeBytes += 7;

        // The third piece's sync fails, and every one after it while refused.
        auto synced = std::make_shared<std::atomic<int>>(0);
        auto refused = std::make_shared<std::atomic<bool>>(true);
        platform::FileWriteCalls calls;
        calls.fsync = [synced, refused](int fd) {
            if (synced->fetch_add(1) >= 2 && refused->load()) {
                errno = ENOSPC;
                return -1;
            }
            return ::fsync(fd);
        };
        platform::setFileWriteCallsForTesting(calls);
        const std::shared_ptr<StructurePiecesAhead> pieces = aheadOf(store.structureFilePath(a), s);
        LogCapture log;
        walkInto(*pieces, s, QStringLiteral("tree"));
        pieces->settle();
        const StructurePiecesAhead::Written early = pieces->finish();
        QVERIFY(early.failure);
        QCOMPARE(log.linesContaining(QStringLiteral("구조 조각 미리 저장 실패")).size(), 1);
        QVERIFY(early.created.size() < qsizetype(before.size())); // stopped at the failure
        refused->store(stillRefused);
        store.save(a, s, pieces);
        store.waitForPendingWrites();
        platform::setFileWriteCallsForTesting({});

        MediaFolderStructureStorageManager restarted;
        if (stillRefused) {
            QCOMPARE(log.linesContaining(QStringLiteral("개별 저장 실패 ") + json::uuidText(a)).size(), 1);
            QVERIFY(encoded(*restarted.loadStructure(a)) == encoded(former));
            const QHash<QString, quint64> after = piecesOnDisk(*m_env, a);
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                QCOMPARE(after.value(it.key()), it.value());
            QCOMPARE(storedFiles(fileOf(*m_env, a)).value(QString()), formerFiles.value(QString()));
            // The next save that succeeds clears what was left.
            store.save(a, s);
            store.waitForPendingWrites();
        } else {
            QCOMPARE(log.linesContaining(QStringLiteral("개별 저장 실패 ")).size(), 0);
        }
        QVERIFY(storedFiles(fileOf(*m_env, a)) == filesSavedAfterTheWalk(s));
    }
};

QTEST_GUILESS_MAIN(FolderStructurePiecesTest)
#include "tst_folderstructurepieces.moc"
