#include "fileops/FileOperationJournal.h"

#include "core/Log.h"
#include "core/PathComponents.h"
#include "fileops/SymlinkTargetSwap.h"
#include "model/UiText.h"
#include "platform/AtomicFile.h"
#include "platform/EntryIdentity.h"
#include "platform/EntryMove.h"
#include "platform/EntryRemoval.h"
#include "platform/SafeFileCopy.h"
#include "platform/SymbolicLink.h"
#include "platform/SymbolicLinkWriting.h"
#include "storage/StorageFacade.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace rc {
namespace {

const QString kJournalTag = QStringLiteral("[FileOperationJournal]");
constexpr int kJournalVersion = 1;

std::function<void(FileOperationJournal::Step, qsizetype)> &journalStepHook()
{
    static std::function<void(FileOperationJournal::Step, qsizetype)> hook;
    return hook;
}

// The journals this process has open: never taken for a dead process's.
QMutex &openJournalsLock()
{
    static QMutex lock;
    return lock;
}
QSet<QString> &openJournals()
{
    static QSet<QString> paths;
    return paths;
}

QString journalKindText(JournalEntry::Kind kind)
{
    switch (kind) {
    case JournalEntry::Kind::embed:
        return QStringLiteral("embed");
    case JournalEntry::Kind::externalize:
        return QStringLiteral("externalize");
    case JournalEntry::Kind::transfer:
        break;
    }
    return QStringLiteral("transfer");
}

JournalEntry::Kind journalKindFrom(const QString &text)
{
    if (text == u"embed")
        return JournalEntry::Kind::embed;
    if (text == u"externalize")
        return JournalEntry::Kind::externalize;
    return JournalEntry::Kind::transfer;
}

QString journalStateText(JournalEntry::State state)
{
    switch (state) {
    case JournalEntry::State::pending:
        return QStringLiteral("pending");
    case JournalEntry::State::placed:
        return QStringLiteral("placed");
    case JournalEntry::State::repointed:
        return QStringLiteral("repointed");
    case JournalEntry::State::done:
        return QStringLiteral("done");
    }
    return QStringLiteral("pending");
}

JournalEntry::State journalStateFrom(const QString &text)
{
    if (text == u"placed")
        return JournalEntry::State::placed;
    if (text == u"repointed")
        return JournalEntry::State::repointed;
    if (text == u"done")
        return JournalEntry::State::done;
    return JournalEntry::State::pending;
}

QJsonObject journalEntryJson(const JournalEntry &entry)
{
    QJsonArray links;
    for (const JournalEntry::Link &link : entry.links)
        links.append(QJsonObject{{QStringLiteral("path"), link.path}, {QStringLiteral("expected"), link.expected}});
    QJsonObject object{{QStringLiteral("kind"), journalKindText(entry.kind)},
                       {QStringLiteral("source"), entry.source},
                       {QStringLiteral("destination"), entry.destination},
                       {QStringLiteral("links"), links},
                       {QStringLiteral("removesSource"), entry.removesSource},
                       {QStringLiteral("replacesSourceWithLink"), entry.replacesSourceWithLink},
                       {QStringLiteral("partialFolders"), QJsonArray::fromStringList(entry.partialFolders)},
                       {QStringLiteral("state"), journalStateText(entry.state)}};
    if (!entry.temporary.isEmpty())
        object.insert(QStringLiteral("temporary"), entry.temporary);
    return object;
}

std::optional<JournalEntry> journalEntryFrom(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    JournalEntry entry;
    if (!object.value(QStringLiteral("source")).isString() || !object.value(QStringLiteral("destination")).isString())
        return std::nullopt;
    entry.kind = journalKindFrom(object.value(QStringLiteral("kind")).toString());
    entry.source = object.value(QStringLiteral("source")).toString();
    entry.destination = object.value(QStringLiteral("destination")).toString();
    for (const QJsonValue &link : object.value(QStringLiteral("links")).toArray()) {
        const QJsonObject l = link.toObject();
        if (l.value(QStringLiteral("path")).isString() && l.value(QStringLiteral("expected")).isString())
            entry.links.append({l.value(QStringLiteral("path")).toString(), l.value(QStringLiteral("expected")).toString()});
    }
    entry.removesSource = object.value(QStringLiteral("removesSource")).toBool();
    entry.replacesSourceWithLink = object.value(QStringLiteral("replacesSourceWithLink")).toBool();
    for (const QJsonValue &folder : object.value(QStringLiteral("partialFolders")).toArray())
        if (folder.isString())
            entry.partialFolders.append(folder.toString());
    entry.temporary = object.value(QStringLiteral("temporary")).toString();
    entry.state = journalStateFrom(object.value(QStringLiteral("state")).toString());
    return entry;
}

// What names one process across pid reuse and reboots: the boot and the
// process's start time since it (/proc/<pid>/stat, field 22).
QString bootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed()) : QString();
}

QString processStart(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = file.readAll();
    // The name (field 2) may hold blanks and parentheses: count after its end.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 ? QString::fromLatin1(fields[19]) : QString();
}

bool processRuns(qint64 pid, const QString &boot, const QString &started)
{
    if (pid <= 0 || pid == qint64(::getpid()))
        return false;
    if (!boot.isEmpty() && boot != bootId())
        return false;
    if (!(::kill(pid_t(pid), 0) == 0 || errno == EPERM))
        return false;
    return started.isEmpty() || processStart(pid) == started;
}

QString progressPathOf(const QString &journalPath)
{
    return journalPath.left(journalPath.size() - 5) + QStringLiteral(".progress");
}

// The same version of one file at two places: a copy keeps its source's
// size and modification time to the nanosecond.
bool sameBytesAt(const QString &a, const QString &b)
{
    const auto first = platform::fileVersion(a, false);
    const auto second = platform::fileVersion(b, false);
    return first && second && first->identity != second->identity && first->size == second->size &&
           first->modifiedNs == second->modifiedNs;
}

bool isRegularFileEntry(const QString &path)
{
    return platform::entryExists(path) && !platform::isSymbolicLink(path) && platform::entryAttributes(path) &&
           platform::entryAttributes(path)->isRegularFile;
}

// The hidden names beside `path` of one role (platform hiddenNameBeside):
// "replaced" for what an overwrite set aside, "aside" for an entry set aside
// to be removed, "link" for a link made beside its place.
QStringList hiddenNamesBeside(const QString &path, const QString &role)
{
    const QString folder = parentFolderPath(path);
    const QString prefix = u'.' + lastPathComponent(path) + QStringLiteral(".rc-") + role + u'-';
    QStringList found;
    for (const QString &name : QDir(folder).entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System))
        found.append(pathInFolder(folder, name));
    return found;
}

// The hidden name an overwrite set the replaced destination aside under.
QStringList setAsideNamesOf(const QString &destination)
{
    const QString folder = parentFolderPath(destination);
    const QString prefix = u'.' + lastPathComponent(destination) + QStringLiteral(".rc-replaced-");
    QStringList found;
    for (const QString &name : QDir(folder).entryList({prefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System))
        found.append(pathInFolder(folder, name));
    return found;
}

// Turns the links that still read what they read before; the others were
// changed by someone else and stay.
int repointEntryLinks(const JournalEntry &entry, const QString &tag)
{
    int turned = 0;
    for (const JournalEntry::Link &link : entry.links) {
        const auto text = platform::symbolicLinkDestination(link.path);
        if (!text)
            continue;
        if (*text == entry.destination)
            continue; // already turned
        if (*text != link.expected) {
            logLine(QStringLiteral("⚠️ ") + tag + QStringLiteral(" 다른 곳을 가리키게 된 링크는 그대로 둠: ") + link.path);
            continue;
        }
        if (StorageFacade::swapSymlinkTarget(link.path, entry.destination, tag))
            ++turned;
    }
    return turned;
}

struct EntryOutcome {
    bool finished = false;
    bool rolledBack = false;
    int partials = 0;
    bool moved = false; // its links lead to the destination now
};

// The library bundle holding `path`, empty when none does.
QString libraryBundleHolding(const QString &path)
{
    for (QString at = path; !at.isEmpty() && at != u'/'; at = parentFolderPath(at))
        if (lastPathComponent(at).endsWith(QStringLiteral(".fcpbundle"), Qt::CaseInsensitive))
            return at;
    return {};
}

// The place in a library bundle whose entry the operation turns into
// another kind: embed's link, externalize's and a relocate's original.
QString changedPlaceOf(const JournalEntry &entry)
{
    if (entry.kind == JournalEntry::Kind::embed)
        return entry.destination;
    if (entry.kind == JournalEntry::Kind::externalize || entry.replacesSourceWithLink)
        return entry.source;
    return {};
}

// Whether that place holds the operation's outcome: the copy where the link
// was, the link where the original was.
bool placeChangedKind(const JournalEntry &entry)
{
    const QString place = changedPlaceOf(entry);
    if (place.isEmpty())
        return false;
    return entry.kind == JournalEntry::Kind::embed ? isRegularFileEntry(place) : platform::isSymbolicLink(place);
}

// A file whose bytes went to a new place with its links following; not an
// original that a link to its copy replaces (its links stay on it).
bool carriesLinks(const JournalEntry &entry)
{
    return entry.kind == JournalEntry::Kind::transfer && !entry.replacesSourceWithLink && !entry.links.isEmpty();
}

// Brings one file of a dead operation to an end where every link it names
// leads to whole bytes.
// The files an overwrite set aside, once the copy that replaced them stands.
void discardSetAside(const QStringList &setAside, EntryOutcome &outcome)
{
    for (const QString &aside : setAside) {
        (void)platform::removeEntry(aside);
        ++outcome.partials;
    }
}

// The file an overwrite set aside gets its name back when nothing took it;
// any other set-aside name is a leftover.
void restoreSetAside(const QStringList &setAside, const QString &destination, EntryOutcome &outcome)
{
    for (const QString &aside : setAside) {
        if (!platform::entryExists(destination) && platform::renameNoReplaceUnchecked(aside, destination))
            continue;
        (void)platform::removeEntry(aside);
        ++outcome.partials;
    }
}

EntryOutcome recoverEntry(const JournalEntry &entry)
{
    EntryOutcome outcome;
    for (const QString &folder : entry.partialFolders)
        outcome.partials += platform::removeStalePartialCopies(folder);
    // A swap cut off leaves the new link beside the library's link, hidden,
    // or beside the original a link to its copy was to replace.
    QStringList swapped;
    for (const JournalEntry::Link &link : entry.links)
        swapped.append(link.path);
    if (entry.replacesSourceWithLink)
        swapped.append(entry.source);
    for (const QString &place : std::as_const(swapped))
        for (const QString &beside : hiddenNamesBeside(place, QStringLiteral("link")))
            if (platform::isSymbolicLink(beside) && platform::removeEntry(beside))
                ++outcome.partials;
    if (entry.state == JournalEntry::State::done) {
        outcome.moved = carriesLinks(entry) && isRegularFileEntry(entry.destination);
        return outcome;
    }

    if (entry.kind == JournalEntry::Kind::externalize) {
        // The original stands, or its link does, or neither: it went to the
        // trash or aside and its link was not placed yet. The copy was proven
        // identical before the original left: the link to it finishes.
        for (const QString &beside : hiddenNamesBeside(entry.source, QStringLiteral("link"))) {
            if (platform::isSymbolicLink(beside) && platform::removeEntry(beside))
                ++outcome.partials;
        }
        const QStringList asides = hiddenNamesBeside(entry.source, QStringLiteral("aside"));
        if (!platform::entryExists(entry.source)) {
            if (isRegularFileEntry(entry.destination) && platform::createSymbolicLink(entry.source, entry.destination)) {
                outcome.finished = true;
            } else {
                for (const QString &aside : asides)
                    if (!platform::entryExists(entry.source) && platform::renameNoReplaceUnchecked(aside, entry.source))
                        outcome.rolledBack = true;
                if (!outcome.rolledBack)
                    logLine(QStringLiteral("⚠️ ") + kJournalTag + QStringLiteral(" 원본도 사본도 없음 (휴지통 확인): ") + entry.source);
                return outcome;
            }
        } else {
            outcome.rolledBack = !platform::isSymbolicLink(entry.source); // a link: it had ended
        }
        // What was set aside to be removed goes only once the link stands.
        if (platform::isSymbolicLink(entry.source))
            for (const QString &aside : asides)
                if (platform::removeEntry(aside))
                    ++outcome.partials;
        return outcome;
    }

    if (entry.kind == JournalEntry::Kind::embed) {
        // The link's place holds the link (nothing happened yet, or it was
        // put back), nothing (the link was taken away for the copy), or the
        // copy (it arrived).
        const QString &link = entry.destination;
        const bool copyWhole = !entry.temporary.isEmpty() && isRegularFileEntry(entry.temporary) &&
                               platform::entryAttributes(entry.temporary)->size ==
                                   platform::entryAttributes(entry.source).value_or(platform::EntryAttributes{}).size &&
                               platform::existsFollowingLinks(entry.source);
        if (!platform::entryExists(link)) {
            if (copyWhole && platform::renameNoReplaceUnchecked(entry.temporary, link)) {
                outcome.finished = true;
                return outcome;
            }
            (void)platform::createSymbolicLink(link, entry.source);
            outcome.rolledBack = true;
        } else if (platform::isSymbolicLink(link)) {
            outcome.rolledBack = true;
        } // else the copy stands in the link's place: it had ended
        // Whether the whole copy that was not used, or the link the exchange
        // put there on its way out.
        if (!entry.temporary.isEmpty() && platform::entryExists(entry.temporary)) {
            (void)platform::removeEntry(entry.temporary);
            ++outcome.partials;
        }
        return outcome;
    }

    if (entry.replacesSourceWithLink) {
        // The original stands until its link replaces it in one rename: it is
        // either still the file, or already the link.
        const QStringList setAside = setAsideNamesOf(entry.destination);
        if (!platform::isSymbolicLink(entry.source) && sameBytesAt(entry.source, entry.destination)) {
            const auto version = platform::fileVersion(entry.source, false);
            if (version && platform::replaceFileWithSymbolicLink(entry.source, entry.destination, &*version)) {
                for (const QString &aside : setAside) {
                    (void)platform::removeEntry(aside);
                    ++outcome.partials;
                }
                outcome.finished = true;
                return outcome;
            }
        }
        if (platform::isSymbolicLink(entry.source)) { // it had ended
            discardSetAside(setAside, outcome);
            return outcome;
        }
        restoreSetAside(setAside, entry.destination, outcome);
        outcome.rolledBack = true;
        return outcome;
    }

    const bool sourceThere = platform::entryExists(entry.source);
    const bool destinationThere = isRegularFileEntry(entry.destination);
    const auto sourceId = platform::entryIdentity(entry.source, false);
    const bool sameFile = sourceId && sourceId == platform::entryIdentity(entry.destination, false);
    // Whole at the destination: said so before the kill, or the source left
    // (a rename, or a copy placed and its source removed), or both stand as
    // one version (a copy placed just before the kill).
    const bool placed = !sameFile && destinationThere &&
                        (entry.state != JournalEntry::State::pending || !sourceThere ||
                         sameBytesAt(entry.source, entry.destination));
    const QStringList setAside = setAsideNamesOf(entry.destination);
    if (placed) {
        // Counted as finished only when something was left to do.
        bool changed = repointEntryLinks(entry, kJournalTag) > 0;
        if (entry.removesSource && sourceThere && sameBytesAt(entry.source, entry.destination))
            changed = platform::removeEntry(entry.source).has_value() || changed;
        discardSetAside(setAside, outcome);
        outcome.finished = changed;
        outcome.moved = carriesLinks(entry);
        return outcome;
    }
    // Nothing whole arrived: the links still lead to the source, and a file
    // an overwrite set aside gets its name back.
    restoreSetAside(setAside, entry.destination, outcome);
    outcome.rolledBack = true;
    return outcome;
}

} // namespace

QString FileOperationJournal::folderPath() { return storageFileURL(QStringLiteral("file_operation_journals")); }

std::shared_ptr<FileOperationJournal> FileOperationJournal::open(QString operation, QList<JournalEntry> entries,
                                                                 QString folder)
{
    // During a factory reset nothing writes into the storage folder, nor
    // makes it again: no operation starts then.
    if (globalFactoryResetInProgress() || !QDir().mkpath(folder)) {
        logLine(QStringLiteral("⚠️ ") + kJournalTag + QStringLiteral(" 저널 폴더를 만들 수 없음: ") + folder);
        return nullptr;
    }
    std::shared_ptr<FileOperationJournal> journal(new FileOperationJournal);
    journal->m_path = pathInFolder(folder, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json"));
    journal->m_operation = std::move(operation);
    journal->m_entries = std::move(entries);
    for (qsizetype i = 0; i < journal->m_entries.size(); ++i)
        journal->m_bySource.insert(journal->m_entries[i].source, i);
    {
        QMutexLocker lock(&openJournalsLock());
        openJournals().insert(journal->m_path);
    }
    {
        QMutexLocker lock(&journal->m_lock);
        if (!journal->writeLocked()) {
            journal->m_closed = true;
            QMutexLocker open(&openJournalsLock());
            openJournals().remove(journal->m_path);
            return nullptr;
        }
    }
    journal->m_runningId = RunningOperations::shared().add(journal->m_abort);
    if (const auto &hook = journalStepHook())
        hook(Step::opened, -1);
    return journal;
}

FileOperationJournal::~FileOperationJournal() { close(); }

// The plan (every file, what it names) is written once; each file's end
// then rewrites only the small progress file beside it: how many files from
// the start have ended, and the state of those after them that moved on, so
// that a run of many files does not write its whole plan again per file.
bool FileOperationJournal::writeLocked()
{
    QJsonArray entries;
    for (const JournalEntry &entry : std::as_const(m_entries))
        entries.append(journalEntryJson(entry));
    const QJsonObject root{{QStringLiteral("version"), kJournalVersion},
                           {QStringLiteral("operation"), m_operation},
                           {QStringLiteral("pid"), qint64(::getpid())},
                           {QStringLiteral("boot"), bootId()},
                           {QStringLiteral("started"), processStart(::getpid())},
                           {QStringLiteral("entries"), entries}};
    return writeDurably(m_path, QJsonDocument(root).toJson(QJsonDocument::Compact));
}

bool FileOperationJournal::writeProgressLocked()
{
    while (m_doneBefore < m_entries.size() && m_entries[m_doneBefore].state == JournalEntry::State::done)
        ++m_doneBefore;
    QJsonObject states;
    for (qsizetype i = m_doneBefore; i < m_entries.size(); ++i)
        if (m_entries[i].state != JournalEntry::State::pending)
            states.insert(QString::number(i), journalStateText(m_entries[i].state));
    const QJsonObject root{{QStringLiteral("doneBefore"), qint64(m_doneBefore)}, {QStringLiteral("states"), states}};
    return writeDurably(progressPathOf(m_path), QJsonDocument(root).toJson(QJsonDocument::Compact));
}

bool FileOperationJournal::writeDurably(const QString &path, const QByteArray &text)
{
    platform::AtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0 || !file.commit()) {
        logLine(QStringLiteral("⚠️ ") + kJournalTag + QStringLiteral(" 저널 기록 실패: ") + file.errorString());
        return false;
    }
    return true;
}

qsizetype FileOperationJournal::indexOf(const QString &source) const
{
    QMutexLocker lock(&m_lock);
    return m_bySource.value(source, -1);
}

JournalEntry FileOperationJournal::entry(qsizetype index) const
{
    QMutexLocker lock(&m_lock);
    return index >= 0 && index < m_entries.size() ? m_entries[index] : JournalEntry{};
}

void FileOperationJournal::setState(qsizetype index, JournalEntry::State state, Step step)
{
    {
        QMutexLocker lock(&m_lock);
        if (m_closed || index < 0 || index >= m_entries.size())
            return;
        m_entries[index].state = state;
        // Recovery tells a placed file from one still on its way by the disk
        // itself (its source gone, or the same version at both places), and
        // a finished file from one to finish the same way: the progress
        // only spares it that look, so it is written at a file's end at most
        // once a second (each write costs two syncs; a run of renames within
        // one volume went 50 times slower with one per file). A write that
        // fails or is not made leaves the earlier state on the disk, which
        // recovery reads with the disk as it finds it.
        if (state == JournalEntry::State::done && (!m_sinceProgress.isValid() || m_sinceProgress.elapsed() >= 1000)) {
            writeProgressLocked();
            m_sinceProgress.restart();
        }
    }
    if (const auto &hook = journalStepHook())
        hook(step, index);
}

void FileOperationJournal::markPlaced(qsizetype index) { setState(index, JournalEntry::State::placed, Step::placed); }

int FileOperationJournal::repointLinks(qsizetype index, const QString &logTag)
{
    if (index < 0)
        return 0;
    const int turned = repointEntryLinks(entry(index), logTag);
    setState(index, JournalEntry::State::repointed, Step::repointed);
    return turned;
}

void FileOperationJournal::markDone(qsizetype index) { setState(index, JournalEntry::State::done, Step::done); }

void FileOperationJournal::close()
{
    {
        QMutexLocker lock(&m_lock);
        if (m_closed)
            return;
        m_closed = true;
    }
    if (const auto &hook = journalStepHook())
        hook(Step::closing, -1);
    (void)platform::removeEntry(m_path);
    (void)platform::removeEntry(progressPathOf(m_path));
    (void)platform::syncFolder(parentFolderPath(m_path));
    {
        QMutexLocker lock(&openJournalsLock());
        openJournals().remove(m_path);
    }
    RunningOperations::shared().remove(m_runningId);
}

FileOperationJournal::Recovery FileOperationJournal::recover(QString folder)
{
    Recovery recovery;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.json")}, QDir::Files);
    for (const QString &name : names) {
        const QString path = pathInFolder(folder, name);
        {
            QMutexLocker lock(&openJournalsLock());
            if (openJournals().contains(path))
                continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        if (processRuns(root.value(QStringLiteral("pid")).toInteger(), root.value(QStringLiteral("boot")).toString(),
                        root.value(QStringLiteral("started")).toString()))
            continue; // another copy's operation, still running
        ++recovery.journals;
        QFile progressFile(progressPathOf(path));
        QJsonObject progress;
        if (progressFile.open(QIODevice::ReadOnly))
            progress = QJsonDocument::fromJson(progressFile.readAll()).object();
        const qint64 doneBefore = progress.value(QStringLiteral("doneBefore")).toInteger();
        const QJsonObject states = progress.value(QStringLiteral("states")).toObject();
        const QJsonArray entries = root.value(QStringLiteral("entries")).toArray();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            auto entry = journalEntryFrom(entries[i]);
            if (!entry)
                continue;
            if (i < doneBefore)
                entry->state = JournalEntry::State::done;
            else if (states.contains(QString::number(i)))
                entry->state = journalStateFrom(states.value(QString::number(i)).toString());
            const EntryOutcome outcome = recoverEntry(*entry);
            recovery.finished += outcome.finished && entry->state != JournalEntry::State::done ? 1 : 0;
            recovery.rolledBack += outcome.rolledBack ? 1 : 0;
            recovery.partialsRemoved += outcome.partials;
            if (placeChangedKind(*entry)) {
                const QString library = libraryBundleHolding(changedPlaceOf(*entry));
                if (!library.isEmpty() && !recovery.changedLibraries.contains(library))
                    recovery.changedLibraries.append(library);
            }
            if (outcome.moved) {
                recovery.moved.append({entry->source, entry->destination});
                if (entry->removesSource && !platform::entryExists(entry->source))
                    recovery.movedAway.append(entry->source);
            }
        }
        (void)platform::removeEntry(path);
        (void)platform::removeEntry(progressPathOf(path));
    }
    if (recovery.journals > 0)
        (void)platform::syncFolder(folder);
    if (recovery.finished + recovery.rolledBack > 0) {
        recovery.line = UiText::fromKey(QStringLiteral("file_operation_recovered %lld %lld"),
                                        {recovery.finished, recovery.rolledBack})
                            .text();
        logLine(QStringLiteral("🩹 ") + kJournalTag + QStringLiteral(" 중단된 작업 복구: 완료 %1, 되돌림 %2, 부분 사본 제거 %3")
                                                          .arg(recovery.finished)
                                                          .arg(recovery.rolledBack)
                                                          .arg(recovery.partialsRemoved));
    }
    return recovery;
}

void FileOperationJournal::setStepHookForTesting(std::function<void(Step, qsizetype)> hook)
{
    journalStepHook() = std::move(hook);
}

} // namespace rc
