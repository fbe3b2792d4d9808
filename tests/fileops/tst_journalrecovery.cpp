// What the recovery of a cut-off run may trust. Each case leaves a journal
// as a dead process's (the real writer's plan under a name of its own, or a
// file of another kind in its place) beside the disk such a run could leave,
// and checks what the next start does with both: it acts only on what the
// run made and can be verified now, keeps aside untouched what it cannot
// trust, and waits for what it cannot see.

#include "fileops/FileOperationJournal.h"
#include "fileops/JournalFile.h"
#include "fileops/JournalRecovery.h"
#include "support/FakeVolumeInfo.h"
#include "fileops/LinkedLibrariesFixture.h"
#include "core/PathComponents.h"
#include "core/PathNormalizer.h"
#include "model/ContentFingerprint.h"
#include "platform/EntryMove.h"
#include "platform/HiddenNameScope.h"
#include "platform/ProcessIdentity.h"
#include "platform/SymbolicLink.h"
#include "platform/SymbolicLinkWriting.h"
#include "platform/Trash.h"
#include "support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <functional>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace rc;
using rc::test::LinkedLibrariesFixture;

namespace {

QByteArray read(const QString &path) { return LinkedLibrariesFixture::read(path); }
void write(const QString &path, const QByteArray &bytes) { LinkedLibrariesFixture::write(path, bytes); }

QString newJournalPath()
{
    return FileOperationJournal::folderPath() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
           QStringLiteral(".json");
}

// A journal as a cut-off run of this process left it: its plan, as the
// real writer wrote it, under a name of its own (so it is no journal this
// process holds open). Gives the plan's path and its run's token.
struct Left {
    QString path;
    QString token;
};
Left leaveJournal(const QList<JournalEntry> &entries, const QString &operation = QStringLiteral("transfer"))
{
    const auto journal = FileOperationJournal::open(operation, entries);
    if (!journal)
        return {};
    Left left{newJournalPath(), journal->token()};
    QFile::copy(journal->path(), left.path);
    journal->close();
    return left;
}

// A plan written by hand, with the process identity it names.
QString writePlan(const JournalFile &file)
{
    QDir().mkpath(FileOperationJournal::folderPath());
    const QString path = newJournalPath();
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(file.encoded());
    return path;
}

QStringList plansLeft() { return QDir(FileOperationJournal::folderPath()).entryList({QStringLiteral("*.json")}, QDir::AllEntries | QDir::System); }
QStringList keptAside()
{
    return QDir(FileOperationJournal::folderPath()).entryList({QStringLiteral("*.unreadable-*")}, QDir::AllEntries | QDir::System);
}

// Every entry under `root` outside the journal folder: what it is and what
// it holds (a file's bytes, a link's text), so that a case can tell that
// nothing of the user's changed.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("/file_operation_journals")))
            continue;
        const QFileInfo info(path);
        if (info.isSymLink())
            entries.insert(path, "link:" + info.symLinkTarget().toUtf8() + " " +
                                     platform::symbolicLinkDestination(path).value_or(QString()).toUtf8());
        else if (info.isDir())
            entries.insert(path, "folder");
        else
            entries.insert(path, "file:" + read(path));
    }
    return entries;
}

JournalEntry moveOf(const LinkedLibrariesFixture &fixture, const QString &name, const QStringList &libraries)
{
    JournalEntry entry;
    entry.source = fixture.media + u'/' + name;
    entry.destination = fixture.destination + u'/' + name;
    entry.removesSource = true;
    entry.partialFolders = {fixture.destination};
    for (const QString &library : libraries) {
        const FCPMediaFile link = fixture.link(library, name);
        entry.links.append({link.url, *link.symlinkTarget});
    }
    return entry;
}

QString linkTarget(const FCPMediaFile &link)
{
    const auto text = platform::symbolicLinkDestination(link.url);
    return text ? resolveSymlinkDestinationPath(*text, link.url) : QString();
}

void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(when, QFileDevice::FileModificationTime);
}

// Another file of `name`'s size at `path`, with the same modification time.
void writeStranger(const QString &path, const QString &source, bool sameDate)
{
    QByteArray bytes = read(source);
    bytes[bytes.size() / 2] = bytes[bytes.size() / 2] ^ 0x20;
    write(path, bytes);
    if (sameDate)
        setModified(path, QFileInfo(source).lastModified());
}

} // namespace

class TestJournalRecovery : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<LinkedLibrariesFixture> m_fixture;

    JournalPlaces places() const
    {
        QStringList libraries;
        for (const LinkedLibrariesFixture::Library &library : m_fixture->libraries)
            libraries.append(library.path);
        return JournalPlaces(libraries, {m_fixture->destination});
    }
    QString lib1() const { return m_fixture->library(QStringLiteral("Lib1")).path; }
    QString original() const { return lib1() + QStringLiteral("/Day/Original Media/orig.mov"); }
    QString user() const { return m_env->root() + QStringLiteral("/user"); }

private slots:
    void init()
    {
        m_env = std::make_unique<test::TestEnvironment>();
        m_fixture = std::make_unique<LinkedLibrariesFixture>(*m_env);
        QDir().mkpath(user());
        QDir().mkpath(FileOperationJournal::folderPath());
    }
    void cleanup()
    {
        m_fixture.reset();
        m_env.reset();
    }

    // ---- journals that name what Reelcask does not know ----

    // Each plan would change a file of the user's if its word were taken: a
    // file it "moved" removed, a link turned, a copy or partial removed, a
    // file renamed into a library. Every one is kept aside as it was, the
    // window says so, and nothing outside the journal folder changes.
    void aJournalNamingAnUnknownPlaceIsKeptAsideUntouched_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("a move's destination outside every known folder") << 0;
        QTest::newRow("a move's source that none of its links led to") << 1;
        QTest::newRow("a link outside every library") << 2;
        QTest::newRow("a link in a bundle whose name only begins like a known one") << 3;
        QTest::newRow("a destination in a known folder by a link out of it") << 4;
        QTest::newRow("an embed's working copy under another name") << 5;
        QTest::newRow("partials in a folder that is not the destination's") << 6;
        QTest::newRow("an externalize whose trash is no trash") << 7;
        QTest::newRow("a relocated original outside every library") << 8;
    }
    void aJournalNamingAnUnknownPlaceIsKeptAsideUntouched()
    {
        QFETCH(int, row);
        const LinkedLibrariesFixture &f = *m_fixture;
        const QString precious = user() + QStringLiteral("/precious.mov");
        write(precious, "the user's own file");
        JournalEntry entry = moveOf(f, QStringLiteral("clip1.mov"), {QStringLiteral("Lib1")});
        QFile::copy(entry.source, f.destination + QStringLiteral("/clip1.mov"));
        switch (row) {
        case 0:
            entry.destination = user() + QStringLiteral("/clip1.mov");
            entry.partialFolders = {user()};
            QFile::copy(entry.source, entry.destination);
            break;
        case 1:
            entry.source = precious;
            entry.destination = f.destination + QStringLiteral("/precious.mov");
            QFile::copy(precious, entry.destination);
            break;
        case 2:
        case 3: {
            const QString link = row == 2 ? user() + QStringLiteral("/clip1.mov")
                                          : lib1() + QStringLiteral(" 2/Day/Original Media/clip1.mov");
            QDir().mkpath(parentFolderPath(link));
            QVERIFY(platform::createSymbolicLink(link, entry.source));
            entry.links = {{link, entry.source}};
            break;
        }
        case 4:
            QVERIFY(QFile::link(user(), f.destination + QStringLiteral("/out")));
            entry.destination = f.destination + QStringLiteral("/out/clip1.mov");
            entry.partialFolders = {f.destination + QStringLiteral("/out")};
            QFile::copy(entry.source, user() + QStringLiteral("/clip1.mov"));
            break;
        case 5: {
            const FCPMediaFile solo = f.link(QStringLiteral("Lib1"), QStringLiteral("solo.mov"));
            entry = JournalEntry{};
            entry.kind = JournalEntry::Kind::embed;
            entry.source = *solo.symlinkTarget;
            entry.destination = solo.url;
            entry.temporary = user() + QStringLiteral("/solo.mov");
            QFile::copy(entry.source, entry.temporary);
            break;
        }
        case 6:
            entry.partialFolders = {user()};
            break;
        case 7:
            write(f.destination + QStringLiteral("/orig.mov"), "the copy");
            entry = JournalEntry{};
            entry.kind = JournalEntry::Kind::externalize;
            entry.source = original();
            entry.destination = f.destination + QStringLiteral("/orig.mov");
            entry.trashedPath = precious;
            break;
        case 8:
            entry = JournalEntry{};
            entry.source = precious;
            entry.destination = f.destination + QStringLiteral("/precious.mov");
            entry.replacesSourceWithLink = true;
            entry.partialFolders = {f.destination};
            QFile::copy(precious, entry.destination);
            break;
        }
        const Left left = leaveJournal({entry});
        QVERIFY(!left.path.isEmpty());
        // A partial of the run's, as a killed copy leaves it, in the folder the plan names.
        const QString partial = user() + QStringLiteral("/.precious.mov.rc-partial-") + left.token + QStringLiteral("-1f");
        write(partial, "half a copy");
        const QByteArray plan = read(left.path);
        const QMap<QString, QByteArray> before = snapshot(m_env->root());

        const JournalRecovery::Result recovery = JournalRecovery::recover(places());
        QCOMPARE(snapshot(m_env->root()), before);
        QCOMPARE(recovery.journals, 0);
        QCOMPARE(recovery.keptAside.size(), 1);
        QCOMPARE(read(recovery.keptAside.first()), plan);
        QCOMPARE(plansLeft(), QStringList());
        QVERIFY2(recovery.line.contains(recovery.keptAside.first()), qPrintable(recovery.line));
        // Kept aside once: the next start finds nothing to say.
        QVERIFY(JournalRecovery::recover(places()).line.isEmpty());
    }

    // While a store could not be read, what lies in no known place is
    // unknown, not foreign: the plan stays as it is, untouched, and is said.
    void aJournalThatCannotBeJudgedForAnUnreadableStoreStays()
    {
        const LinkedLibrariesFixture &f = *m_fixture;
        JournalEntry entry = moveOf(f, QStringLiteral("clip1.mov"), {QStringLiteral("Lib1")});
        const Left left = leaveJournal({entry});
        QVERIFY(QFile::rename(entry.source, entry.destination));
        const QMap<QString, QByteArray> before = snapshot(m_env->root());
        const JournalRecovery::Result recovery = JournalRecovery::recover(JournalPlaces({}, {}, false));
        QCOMPARE(snapshot(m_env->root()), before);
        QCOMPARE(recovery.unchecked, QStringList{left.path});
        QCOMPARE(plansLeft().size(), 1);
        QVERIFY(!recovery.line.isEmpty());
        // Once the stores are read, it is finished.
        const JournalRecovery::Result later = JournalRecovery::recover(places());
        QCOMPARE(later.settled, QStringList{left.path});
        QCOMPARE(linkTarget(f.link(QStringLiteral("Lib1"), QStringLiteral("clip1.mov"))), entry.destination);
    }

    // ---- journals that cannot be read ----

    // A plan that would turn Lib1's link to the moved clip1, damaged in each
    // way a disk or a program can damage it: kept aside byte for byte (the
    // FIFO and the folder as they are), with its progress, said in the
    // window, and nothing it names is touched.
    void aDamagedJournalIsKeptAsideAndSaid_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut in half") << "half";
        QTest::newRow("one byte changed, the text still a plan") << "byte";
        QTest::newRow("its checksum line cut off") << "unchecked";
        QTest::newRow("empty") << "empty";
        QTest::newRow("random bytes") << "random";
        QTest::newRow("a plan of a newer version") << "newer";
        QTest::newRow("larger than any plan") << "huge";
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a name that is no journal's") << "name";
    }
    void aDamagedJournalIsKeptAsideAndSaid()
    {
        QFETCH(QString, damage);
        const LinkedLibrariesFixture &f = *m_fixture;
        const JournalEntry entry = moveOf(f, QStringLiteral("clip1.mov"), {QStringLiteral("Lib1")});
        Left left = leaveJournal({entry});
        QVERIFY(QFile::rename(entry.source, entry.destination));
        QByteArray bytes = read(left.path);
        write(FileOperationJournal::progressPathOf(left.path), "{}");
        QFile::remove(left.path);
        if (damage == u"half") {
            bytes.truncate(bytes.size() / 2);
        } else if (damage == u"byte") {
            const qsizetype at = bytes.indexOf("clip1.mov");
            bytes[at] = 'C';
        } else if (damage == u"unchecked") {
            bytes.truncate(bytes.lastIndexOf('\n', bytes.size() - 2));
        } else if (damage == u"empty") {
            bytes.clear();
        } else if (damage == u"random") {
            bytes.resize(4096);
            for (char &byte : bytes)
                byte = char(QRandomGenerator::global()->bounded(256));
        } else if (damage == u"newer") {
            JournalFile file = *JournalFile::decode(bytes).file;
            file.version = JournalFile::kVersion + 1;
            bytes = file.encoded();
        } else if (damage == u"name") {
            left.path = FileOperationJournal::folderPath() + QStringLiteral("/notes.json");
        }
        if (damage == u"fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(left.path).constData(), 0600), 0);
        } else if (damage == u"folder") {
            QVERIFY(QDir().mkpath(left.path + QStringLiteral("/inside")));
        } else if (damage == u"huge") {
            QFile file(left.path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            QVERIFY(file.resize(JournalFile::kMaxBytes + 1)); // sparse: no disk, no memory
        } else {
            write(left.path, bytes);
        }
        const QMap<QString, QByteArray> before = snapshot(m_env->root());

        const JournalRecovery::Result recovery = JournalRecovery::recover(places());
        QCOMPARE(snapshot(m_env->root()), before);
        QCOMPARE(linkTarget(f.link(QStringLiteral("Lib1"), QStringLiteral("clip1.mov"))), entry.source);
        QCOMPARE(recovery.keptAside.size(), 1);
        QVERIFY2(recovery.line.contains(recovery.keptAside.first()), qPrintable(recovery.line));
        QCOMPARE(plansLeft(), QStringList());
        const QFileInfo kept(recovery.keptAside.first());
        if (damage == u"huge") {
            QCOMPARE(kept.size(), JournalFile::kMaxBytes + 1);
            QCOMPARE(JournalFile::read(kept.filePath()).fault, JournalFault::tooLarge); // refused unread
        }
        else if (damage == u"fifo" || damage == u"folder")
            QCOMPARE(kept.isDir(), damage == u"folder");
        else
            QCOMPARE(read(kept.filePath()), bytes);
        if (damage != u"name")
            QCOMPARE(keptAside().size(), 2); // with its progress
    }

    // The plan of the version before (no checksum, no token) is still
    // taken for what it says, with only what is safe without a token: its
    // links follow the file that moved; a hidden name that may be anyone's
    // stays.
    void aJournalOfTheVersionBeforeIsTakenWithoutItsHiddenNames()
    {
        const LinkedLibrariesFixture &f = *m_fixture;
        const JournalEntry entry = moveOf(f, QStringLiteral("clip1.mov"), {QStringLiteral("Lib1"), QStringLiteral("Lib2")});
        JournalFile file = *JournalFile::decode(read(leaveJournal({entry}).path)).file;
        for (const QString &plan : plansLeft())
            QFile::remove(FileOperationJournal::folderPath() + u'/' + plan);
        file.version = JournalFile::kLegacyVersion;
        file.token.clear();
        const QString path = writePlan(file);
        QVERIFY(QFile::rename(entry.source, entry.destination));
        const QString setAside = f.destination + QStringLiteral("/.clip1.mov.rc-replaced-1a2b3c4d");
        write(setAside, "an older clip1 set aside");
        const QString link = f.link(QStringLiteral("Lib1"), QStringLiteral("clip1.mov")).url;
        const QString hiddenLink = parentFolderPath(link) + QStringLiteral("/.clip1.mov.rc-link-5e6f");
        QVERIFY(platform::createSymbolicLink(hiddenLink, entry.destination));

        const JournalRecovery::Result recovery = JournalRecovery::recover(places());
        QCOMPARE(recovery.settled, QStringList{path});
        QCOMPARE(linkTarget(f.link(QStringLiteral("Lib1"), QStringLiteral("clip1.mov"))), entry.destination);
        QCOMPARE(linkTarget(f.link(QStringLiteral("Lib2"), QStringLiteral("clip1.mov"))), entry.destination);
        QCOMPARE(read(setAside), QByteArray("an older clip1 set aside"));
        QVERIFY(platform::isSymbolicLink(hiddenLink));
    }

    // ---- what the recovery decides ----

    // Each row a state the disk can be in after a cut, which a guess by
    // size and date or a step taken without checking would get wrong.
    void theRecoveryDecidesByWhatItCanVerify_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("a move cut after its journal, another file of the same size at the destination") << "sameSize";
        QTest::newRow("the same, of the same size and date") << "sameSizeAndDate";
        QTest::newRow("a move whose source was saved over after its copy was placed") << "savedOver";
        QTest::newRow("a move placed whole, its source not yet removed") << "placed";
        QTest::newRow("a relocate onto a name another file of the same size and date holds") << "relocateOntoOther";
        QTest::newRow("a relocate whose copy is whole, the link not yet made") << "relocatePlaced";
        QTest::newRow("an externalize whose checked copy is gone, its original set aside") << "externalizeAside";
        QTest::newRow("an externalize whose checked copy is gone, its original in the trash") << "externalizeTrashed";
        QTest::newRow("an externalize whose copy now holds other bytes, the original in the trash unrecorded") << "externalizeOther";
        QTest::newRow("an embed whose source grew after its working copy was made") << "embedGrown";
        QTest::newRow("an embed cut off with its link taken away") << "embedNoLink";
        QTest::newRow("an embed whose working copy is a folder") << "embedFolder";
    }
    void theRecoveryDecidesByWhatItCanVerify()
    {
        QFETCH(QString, state);
        const LinkedLibrariesFixture &f = *m_fixture;
        const QString clip1 = f.media + QStringLiteral("/clip1.mov");
        const QString atDestination = f.destination + QStringLiteral("/clip1.mov");
        const FCPMediaFile lib1Link = f.link(QStringLiteral("Lib1"), QStringLiteral("clip1.mov"));
        const FCPMediaFile solo = f.link(QStringLiteral("Lib1"), QStringLiteral("solo.mov"));
        const QByteArray originalBytes = QByteArrayLiteral("original frames ").repeated(500);
        const QString copy = f.destination + QStringLiteral("/orig.mov");
        write(original(), originalBytes);

        JournalEntry entry = moveOf(f, QStringLiteral("clip1.mov"), {QStringLiteral("Lib1"), QStringLiteral("Lib2")});
        if (state.startsWith(u"relocate")) {
            entry = JournalEntry{};
            entry.source = original();
            entry.destination = copy;
            entry.replacesSourceWithLink = true;
            entry.partialFolders = {f.destination};
        } else if (state.startsWith(u"externalize")) {
            entry = JournalEntry{};
            entry.kind = JournalEntry::Kind::externalize;
            entry.source = original();
            entry.destination = copy;
        } else if (state.startsWith(u"embed")) {
            entry = JournalEntry{};
            entry.kind = JournalEntry::Kind::embed;
            entry.source = *solo.symlinkTarget;
            entry.destination = solo.url;
            entry.temporary = solo.url + QStringLiteral(".embed_tmp");
            entry.partialFolders = {parentFolderPath(solo.url)};
        }
        if (state == u"externalizeAside" || state == u"externalizeTrashed" || state == u"externalizeOther") {
            write(copy, originalBytes);
            entry.checkedDigest = ContentFingerprintCalculator::fingerprint(copy)->digest;
        }
        const QMap<QString, QByteArray> untouched = snapshot(m_env->root());
        const Left left = leaveJournal({entry});
        QVERIFY(!left.path.isEmpty());
        QString trashed;
        if (state == u"sameSize" || state == u"sameSizeAndDate") {
            writeStranger(atDestination, clip1, state == u"sameSizeAndDate");
        } else if (state == u"savedOver") {
            QVERIFY(QFile::copy(clip1, atDestination));
            write(clip1, "clip1 saved over since");
        } else if (state == u"placed") {
            QVERIFY(QFile::copy(clip1, atDestination));
        } else if (state == u"relocateOntoOther") {
            writeStranger(copy, original(), true);
        } else if (state == u"relocatePlaced") {
            QVERIFY(QFile::copy(original(), copy));
        } else if (state == u"externalizeAside") {
            const platform::HiddenNameScope scope(left.token);
            QVERIFY(platform::moveEntryAside(original()));
            QFile::remove(copy);
        } else if (state == u"externalizeTrashed" || state == u"externalizeOther") {
            trashed = *platform::moveToTrash(original());
            JournalFile file = *JournalFile::decode(read(left.path)).file;
            if (state == u"externalizeTrashed") {
                file.entries[0].trashedPath = trashed;
                QFile::remove(copy);
            } else {
                write(copy, QByteArrayLiteral("other frames ").repeated(500));
            }
            write(left.path, file.encoded());
        } else if (state == u"embedGrown") {
            QVERIFY(QFile::copy(entry.source, entry.temporary));
            QFile source(entry.source);
            QVERIFY(source.open(QIODevice::Append));
            source.write("more frames");
        } else if (state == u"embedNoLink") {
            QVERIFY(QFile::remove(solo.url));
        } else if (state == u"embedFolder") {
            QVERIFY(QDir().mkpath(entry.temporary + QStringLiteral("/inside")));
            write(entry.temporary + QStringLiteral("/inside/keep.txt"), "kept");
        }

        const JournalRecovery::Result recovery = JournalRecovery::recover(places());
        QCOMPARE(recovery.keptAside, QStringList());
        if (state == u"sameSize" || state == u"sameSizeAndDate" || state == u"savedOver") {
            // The source stays, and the links lead to it.
            QVERIFY(QFileInfo::exists(clip1));
            QCOMPARE(linkTarget(lib1Link), clip1);
            QCOMPARE(read(clip1) == read(atDestination), false);
            if (state == u"savedOver")
                QCOMPARE(read(clip1), QByteArray("clip1 saved over since"));
        } else if (state == u"placed") {
            QVERIFY(!QFileInfo::exists(clip1));
            QCOMPARE(linkTarget(lib1Link), atDestination);
            QCOMPARE(recovery.moved, (QList<QPair<QString, QString>>{{clip1, atDestination}}));
        } else if (state == u"relocateOntoOther") {
            QVERIFY(!platform::isSymbolicLink(original()));
            QCOMPARE(read(original()), originalBytes);
        } else if (state == u"relocatePlaced") {
            QCOMPARE(platform::symbolicLinkDestination(original()), copy);
            QCOMPARE(recovery.changedLibraries, QStringList{lib1()});
        } else if (state == u"externalizeAside" || state == u"externalizeTrashed") {
            QVERIFY(!platform::isSymbolicLink(original()));
            QCOMPARE(read(original()), originalBytes);
            if (!trashed.isEmpty())
                QVERIFY(!QFileInfo::exists(trashed));
        } else if (state == u"externalizeOther") {
            // No link to other bytes; the original stays where the trash has it.
            QVERIFY(!platform::isSymbolicLink(original()));
            QCOMPARE(read(trashed), originalBytes);
        } else if (state == u"embedGrown") {
            QVERIFY(platform::isSymbolicLink(solo.url));
            QCOMPARE(linkTarget(solo), entry.source);
            QVERIFY(QFileInfo::exists(entry.temporary)); // other bytes than the source's: kept
        } else if (state == u"embedNoLink") {
            QCOMPARE(platform::symbolicLinkDestination(solo.url), entry.source);
        } else if (state == u"embedFolder") {
            QVERIFY(platform::isSymbolicLink(solo.url));
            QCOMPARE(read(entry.temporary + QStringLiteral("/inside/keep.txt")), QByteArray("kept"));
        }
        // Nothing of the other libraries' links moved unless the file did.
        if (state != u"placed")
            QCOMPARE(linkTarget(f.link(QStringLiteral("Lib2"), QStringLiteral("clip1.mov"))), clip1);
        Q_UNUSED(untouched);
    }

    // A move that had placed its file, one of whose libraries is on a drive
    // that is away at the next start: the links that can be turned are,
    // the journal stays for the one on the away drive and names it, and
    // once that drive is back its link follows too and the journal ends.
    void aLibraryOnADriveThatIsAwayGetsItsLinkWhenTheDriveIsBack()
    {
        const LinkedLibrariesFixture &f = *m_fixture;
        const QString volumeC = m_env->makeVolume(QStringLiteral("C"));
        const QString lib4 = volumeC + QStringLiteral("/Lib4.fcpbundle");
        const QString link4 = lib4 + QStringLiteral("/Day/Original Media/clip1.mov");
        QDir().mkpath(parentFolderPath(link4));
        JournalEntry entry = moveOf(f, QStringLiteral("clip1.mov"), {QStringLiteral("Lib1")});
        QVERIFY(platform::createSymbolicLink(link4, entry.source));
        entry.links.append({link4, entry.source});
        const Left left = leaveJournal({entry});
        QVERIFY(QFile::rename(entry.source, entry.destination));
        const QString away = m_env->root() + QStringLiteral("/C unmounted");
        QVERIFY(QDir().rename(volumeC, away));
        JournalPlaces known(QStringList{lib1(), lib4}, {f.destination});

        const JournalRecovery::Result first = JournalRecovery::recover(known);
        QCOMPARE(first.waiting, QStringList{left.path});
        QCOMPARE(first.waitingFor, QStringList{QStringLiteral("C")});
        QCOMPARE(linkTarget(f.link(QStringLiteral("Lib1"), QStringLiteral("clip1.mov"))), entry.destination);
        QCOMPARE(plansLeft().size(), 1);

        QVERIFY(QDir().rename(away, volumeC));
        const JournalRecovery::Result second = JournalRecovery::recover(known);
        QCOMPARE(second.settled, QStringList{left.path});
        QCOMPARE(platform::symbolicLinkDestination(link4), entry.destination);
    }

    // A move whose destination lies on a drive mounted outside the volumes
    // folder: the plan records the mount, and while its root is gone, no
    // mount any more, or another device, the file waits, the drive named,
    // nothing touched; once the same drive is back the move ends.
    void aDriveMountedElsewhereIsAwayUntilTheSameDriveIsBack_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("its root gone") << "gone";
        QTest::newRow("its root no mount any more") << "unmounted";
        QTest::newRow("another device at its root") << "otherDevice";
        QTest::newRow("the same drive there") << "";
        // A removable drive gets another device number after a reboot: its
        // file system's identity tells it from another drive.
        QTest::newRow("the same file system under another device") << "sameIdentityOtherDevice";
        QTest::newRow("another file system on the same device") << "otherIdentity";
    }
    void aDriveMountedElsewhereIsAwayUntilTheSameDriveIsBack()
    {
        QFETCH(QString, change);
        const LinkedLibrariesFixture &f = *m_fixture;
        test::FakeVolumeInfo volumes(m_env->volumesFolder());
        volumes.setVolume(f.volumeA, QStringLiteral("A"));
        volumes.setVolume(f.volumeB, QStringLiteral("B"));
        const QString drive = m_env->root() + QStringLiteral("/mnt/Archive");
        QVERIFY(QDir().mkpath(drive));
        volumes.setMountDevice(drive, 4242);
        if (change.contains(QStringLiteral("Identity")))
            volumes.setFileSystemIdentity(drive, QStringLiteral("5E1F-0A2B"));
        volumes.install();
        JournalEntry entry = moveOf(f, QStringLiteral("clip1.mov"), {QStringLiteral("Lib1")});
        entry.destination = drive + QStringLiteral("/clip1.mov");
        entry.partialFolders = {drive};
        const Left left = leaveJournal({entry});
        QVERIFY(QFile::rename(entry.source, entry.destination));
        JournalPlaces known(QStringList{lib1()}, {drive});
        const QString away = m_env->root() + QStringLiteral("/mnt/Archive away");
        if (change == u"gone")
            QVERIFY(QDir().rename(drive, away));
        if (change == u"gone" || change == u"unmounted")
            volumes.setMounted(drive, false);
        if (change == u"otherDevice" || change == u"sameIdentityOtherDevice")
            volumes.setMountDevice(drive, 4343);
        if (change == u"otherIdentity")
            volumes.setFileSystemIdentity(drive, QStringLiteral("77AA-1C3D"));
        const QMap<QString, QByteArray> before = snapshot(m_env->root());

        const JournalRecovery::Result first = JournalRecovery::recover(known);
        const FCPMediaFile link = f.link(QStringLiteral("Lib1"), QStringLiteral("clip1.mov"));
        if (change.isEmpty() || change == u"sameIdentityOtherDevice") {
            QCOMPARE(first.settled, QStringList{left.path});
            QCOMPARE(linkTarget(link), entry.destination);
            return;
        }
        QCOMPARE(first.waiting, QStringList{left.path});
        QCOMPARE(first.waitingFor, QStringList{QStringLiteral("Archive")});
        QVERIFY2(first.line.contains(QStringLiteral("Archive")), qPrintable(first.line));
        QCOMPARE(snapshot(m_env->root()), before);

        if (change == u"gone")
            QVERIFY(QDir().rename(away, drive));
        volumes.setMounted(drive, true);
        volumes.setMountDevice(drive, 4242);
        if (change == u"otherIdentity")
            volumes.setFileSystemIdentity(drive, QStringLiteral("5E1F-0A2B"));
        const JournalRecovery::Result second = JournalRecovery::recover(known);
        QCOMPARE(second.settled, QStringList{left.path});
        QCOMPARE(linkTarget(link), entry.destination);
    }

    // ---- what a kill leaves beside the places ----

    // Hidden names go only when they carry the run's token; each of the
    // others a kill can leave is brought to an end.
    void theRunsOwnLeftoversAreBroughtToAnEnd_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::newRow("a probe link of the run beside an original") << "probe";
        QTest::newRow("a probe link of another run") << "otherProbe";
        QTest::newRow("a relocate cut between the link's exchange and the unlink") << "exchanged";
        QTest::newRow("the same, the copy not the original's bytes") << "exchangedOther";
        QTest::newRow("the file an overwrite set aside, the copy placed") << "setAside";
        QTest::newRow("a file another run set aside") << "otherSetAside";
        QTest::newRow("a progress file whose plan is gone") << "orphanProgress";
    }
    void theRunsOwnLeftoversAreBroughtToAnEnd()
    {
        QFETCH(QString, leftover);
        const LinkedLibrariesFixture &f = *m_fixture;
        const QByteArray originalBytes = QByteArrayLiteral("original frames ").repeated(500);
        const QString copy = f.destination + QStringLiteral("/orig.mov");
        write(original(), originalBytes);
        const QString otherToken = QStringLiteral("0badc0de");

        if (leftover == u"orphanProgress") {
            const QString kept = leaveJournal({moveOf(f, QStringLiteral("clip3.mov"), {QStringLiteral("Lib2")})}).path;
            const QString orphan = FileOperationJournal::progressPathOf(newJournalPath());
            write(orphan, "{}");
            write(FileOperationJournal::progressPathOf(kept), "{}");
            const QString notOurs = FileOperationJournal::folderPath() + QStringLiteral("/notes.progress");
            write(notOurs, "someone's");
            JournalRecovery::settle(JournalRecovery::recover(places()));
            QVERIFY(!QFileInfo::exists(orphan));
            QVERIFY(QFileInfo::exists(notOurs));
            return;
        }
        JournalEntry entry;
        if (leftover.contains(u"etAside")) {
            entry = moveOf(f, QStringLiteral("clip1.mov"), {QStringLiteral("Lib1")});
        } else {
            entry.source = original();
            entry.destination = copy;
            entry.replacesSourceWithLink = true;
            entry.partialFolders = {f.destination};
        }
        const Left left = leaveJournal({entry});
        const QString token = leftover.startsWith(u"other") ? otherToken : left.token;
        QString hidden;
        if (leftover.contains(u"robe")) {
            QVERIFY(QFile::copy(original(), copy));
            hidden = parentFolderPath(original()) + u'/' +
                     platform::hiddenNamePrefix(QStringLiteral("orig.mov"), QStringLiteral("probe"), token) + QStringLiteral("7");
            QVERIFY(platform::createSymbolicLink(hidden, copy));
        } else if (leftover.startsWith(u"exchanged")) {
            QVERIFY(QFile::copy(original(), copy));
            if (leftover == u"exchangedOther")
                write(copy, QByteArrayLiteral("other frames ").repeated(500));
            hidden = parentFolderPath(original()) + u'/' +
                     platform::hiddenNamePrefix(QStringLiteral("orig.mov"), QStringLiteral("link"), token) + QStringLiteral("9");
            QVERIFY(QFile::rename(original(), hidden));
            QVERIFY(platform::createSymbolicLink(original(), copy));
        } else {
            QVERIFY(QFile::rename(entry.source, entry.destination));
            hidden = f.destination + u'/' +
                     platform::hiddenNamePrefix(QStringLiteral("clip1.mov"), QStringLiteral("replaced"), token) + QStringLiteral("3");
            write(hidden, "the older clip1 the overwrite replaced");
        }

        JournalRecovery::settle(JournalRecovery::recover(places()));
        if (leftover == u"probe" || leftover == u"setAside") {
            QVERIFY(!platform::entryExists(hidden));
        } else if (leftover.startsWith(u"other")) {
            QVERIFY(platform::entryExists(hidden));
        } else if (leftover == u"exchanged") {
            QVERIFY(!platform::entryExists(hidden));
            QCOMPARE(platform::symbolicLinkDestination(original()), copy);
            QCOMPARE(read(copy), originalBytes);
        } else if (leftover == u"exchangedOther") {
            QVERIFY(!platform::entryExists(hidden));
            QVERIFY(!platform::isSymbolicLink(original()));
            QCOMPARE(read(original()), originalBytes);
        }
        QCOMPARE(plansLeft(), QStringList());
    }

    // ---- whose journal it is ----

    void onlyAJournalOfAProcessThatEndedIsRecovered_data()
    {
        QTest::addColumn<QString>("process");
        QTest::addColumn<bool>("recovered");
        QTest::newRow("a live process with its real start time") << "live" << false;
        QTest::newRow("a live process's pid with another start time (the pid reused)") << "reused" << true;
        QTest::newRow("a process that ended and was not reaped yet") << "zombie" << true;
        QTest::newRow("a live process's pid of another boot") << "otherBoot" << true;
        QTest::newRow("a pid no process has") << "gone" << true;
    }
    void onlyAJournalOfAProcessThatEndedIsRecovered()
    {
        QFETCH(QString, process);
        QFETCH(bool, recovered);
        const LinkedLibrariesFixture &f = *m_fixture;
        const pid_t child = ::fork();
        if (child == 0) {
            if (process == u"zombie")
                ::_exit(0);
            for (;;)
                ::pause();
        }
        QVERIFY(child > 0);
        const auto reap = qScopeGuard([child] {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        });
        if (process == u"zombie")
            QVERIFY(QTest::qWaitFor([child] {
                QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
                return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
            }));
        else
            QVERIFY(QTest::qWaitFor([child] { return !platform::processStartTime(child).isEmpty(); }));
        const JournalEntry entry = moveOf(f, QStringLiteral("clip1.mov"), {QStringLiteral("Lib1")});
        JournalFile file = *JournalFile::decode(read(leaveJournal({entry}).path)).file;
        for (const QString &plan : plansLeft())
            QFile::remove(FileOperationJournal::folderPath() + u'/' + plan);
        file.pid = child;
        file.boot = process == u"otherBoot" ? QStringLiteral("00000000-0000-0000-0000-000000000000") : platform::bootId();
        file.started = platform::processStartTime(child);
        if (process == u"reused")
            file.started = QString::number(file.started.toLongLong() + 1);
        if (process == u"gone") {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        const QString path = writePlan(file);
        QVERIFY(QFile::rename(entry.source, entry.destination));

        const JournalRecovery::Result recovery = JournalRecovery::recover(places());
        QCOMPARE(recovery.journals, recovered ? 1 : 0);
        QCOMPARE(recovery.settled, recovered ? QStringList{path} : QStringList());
        QCOMPARE(linkTarget(f.link(QStringLiteral("Lib1"), QStringLiteral("clip1.mov"))),
                 recovered ? entry.destination : entry.source);
    }

    // A journal this process holds open is its own run, going on: never
    // taken for a dead one's, while it lasts.
    void aJournalThisProcessHoldsOpenIsNotTouched()
    {
        const LinkedLibrariesFixture &f = *m_fixture;
        const JournalEntry entry = moveOf(f, QStringLiteral("clip1.mov"), {QStringLiteral("Lib1")});
        const auto journal = FileOperationJournal::open(QStringLiteral("transfer"), {entry});
        QVERIFY(journal);
        QVERIFY(QFile::rename(entry.source, entry.destination));
        const JournalRecovery::Result recovery = JournalRecovery::recover(places());
        QCOMPARE(recovery.journals, 0);
        QVERIFY(QFileInfo::exists(journal->path()));
        QCOMPARE(linkTarget(f.link(QStringLiteral("Lib1"), QStringLiteral("clip1.mov"))), entry.source);
        journal->close();
    }
};

QTEST_GUILESS_MAIN(TestJournalRecovery)
#include "tst_journalrecovery.moc"
