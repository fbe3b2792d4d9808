#include "fileops/JournalEntryRecovery.h"

#include "core/Log.h"
#include "core/PathComponents.h"
#include "core/PathNormalizer.h"
#include "core/StandardizedPath.h"
#include "fileops/JournalLinks.h"
#include "model/ContentFingerprint.h"
#include "platform/ContentComparison.h"
#include "platform/EntryIdentity.h"
#include "platform/EntryMove.h"
#include "platform/EntryRemoval.h"
#include "platform/HiddenNameScope.h"
#include "platform/MountedVolumes.h"
#include "platform/PathContainment.h"
#include "platform/SafeFileCopy.h"
#include "platform/SymbolicLink.h"
#include "platform/SymbolicLinkWriting.h"
#include "platform/Trash.h"
#include "platform/VolumeInfo.h"

#include <QDir>

#include <unistd.h>

namespace rc {
namespace {

const QString kTag = QStringLiteral("[FileOperationJournal]");

using Outcome = JournalEntryRecovery::Outcome;

void note(const QString &text, const QString &path)
{
    logLine(QStringLiteral("⚠️ ") + kTag + u' ' + text + QStringLiteral(": ") + path);
}

// A drive of the volumes folder that is not mounted, or a mount the plan
// recorded whose root is gone, no mount any more, or another file system now
// (told by its identity where both ends have one, else by its device).
std::optional<QString> awayVolume(const JournalEntry &entry, const QString &path)
{
    if (const std::optional<QString> name = platform::volumesFolderComponent(path); name && !name->isEmpty()) {
        const QString root = pathInFolder(platform::volumeInfo().volumesFolder(), *name);
        if (!platform::volumeInfo().isVolumeMounted(root))
            return name;
    }
    for (const JournalEntry::Mount &mount : entry.mounts) {
        if (!platform::isSameOrInside(path, mount.root))
            continue;
        const std::optional<platform::MountPlace> now = platform::volumeInfo().mountPlaceOf(mount.root);
        bool same = now && now->root == mount.root;
        if (same) {
            const std::optional<QString> identity =
                mount.identity.isEmpty() ? std::nullopt : platform::volumeInfo().fileSystemIdentity(mount.root);
            same = identity ? *identity == mount.identity : now->device == mount.device;
        }
        if (!same)
            return mount.name.isEmpty() ? mount.root : mount.name;
    }
    return std::nullopt;
}

void addAway(QStringList &away, const JournalEntry &entry, const QString &path)
{
    if (path.isEmpty())
        return;
    if (const auto volume = awayVolume(entry, path); volume && !away.contains(*volume))
        away.append(*volume);
}

struct Entry {
    bool exists = false;
    bool regular = false;
    bool link = false;
    bool folder = false;
};

Entry look(const QString &path)
{
    Entry entry;
    entry.exists = platform::entryExists(path);
    if (!entry.exists)
        return entry;
    entry.link = platform::isSymbolicLink(path);
    if (!entry.link) {
        const auto attributes = platform::entryAttributes(path);
        entry.regular = attributes && attributes->isRegularFile;
        entry.folder = attributes && attributes->isDirectory;
    }
    return entry;
}

// The hidden names of `role` beside `path` that the run with `token` made;
// none for a journal without a token.
QStringList ownHiddenNames(const QString &path, const QString &role, const QString &token)
{
    if (!platform::isHiddenNameToken(token))
        return {};
    const QString folder = parentFolderPath(path);
    const QString prefix = platform::hiddenNamePrefix(lastPathComponent(path), role, token);
    QStringList found;
    for (const QString &name : QDir(folder).entryList({prefix + u'*'}, QDir::AllEntries | QDir::Hidden | QDir::System))
        found.append(pathInFolder(folder, name));
    return found;
}

// The files an overwrite set aside beside `destination`: the run's own, or,
// for a journal without a token, any of the kind (which may only be given
// their name back, never removed).
QStringList setAsideNames(const QString &destination, const QString &token)
{
    if (platform::isHiddenNameToken(token))
        return ownHiddenNames(destination, QStringLiteral("replaced"), token);
    const QString folder = parentFolderPath(destination);
    const QString prefix = platform::hiddenNamePrefix(lastPathComponent(destination), QStringLiteral("replaced"), {});
    QStringList found;
    for (const QString &name : QDir(folder).entryList({prefix + u'*'}, QDir::AllEntries | QDir::Hidden | QDir::System))
        found.append(pathInFolder(folder, name));
    return found;
}

// Removes a leftover of the run, never a folder.
bool removeLeftover(const QString &path, Outcome &outcome)
{
    if (look(path).folder || !platform::removeNonFolderEntry(path))
        return false;
    ++outcome.partials;
    return true;
}

// A copy the run placed stands: what the overwrite set aside goes.
void discardSetAside(const JournalEntry &entry, const QString &token, Outcome &outcome)
{
    if (!platform::isHiddenNameToken(token))
        return; // not provably the run's: left where it is
    for (const QString &aside : setAsideNames(entry.destination, token))
        if (!removeLeftover(aside, outcome))
            note(QStringLiteral("덮어쓰기 전에 옮겨 둔 항목을 그대로 둠"), aside);
}

// Nothing the run placed stands at the destination: what the overwrite set
// aside gets its name back. While another file holds the name, it stays
// hidden rather than going: it may be the only copy of its bytes.
void restoreSetAside(const JournalEntry &entry, const QString &token, Outcome &outcome)
{
    for (const QString &aside : setAsideNames(entry.destination, token)) {
        if (!platform::entryExists(entry.destination) && platform::renameNoReplaceUnchecked(aside, entry.destination))
            continue;
        note(QStringLiteral("이름을 되돌릴 수 없어 숨긴 채로 둠"), aside);
    }
    Q_UNUSED(outcome);
}

bool carriesLinks(const JournalEntry &entry)
{
    return entry.kind == JournalEntry::Kind::transfer && !entry.replacesSourceWithLink && !entry.links.isEmpty();
}

// The links the run made beside its places and did not rename into place.
void removeLinksMadeBeside(const QStringList &places, const QString &token, Outcome &outcome)
{
    for (const QString &place : places)
        for (const QString &beside : ownHiddenNames(place, QStringLiteral("link"), token))
            if (look(beside).link)
                removeLeftover(beside, outcome);
}

Outcome recoverTransfer(const JournalEntry &entry, const QString &token)
{
    Outcome outcome;
    const Entry source = look(entry.source);
    const Entry destination = look(entry.destination);
    const auto sourceId = platform::entryIdentity(entry.source, false);
    const bool sameFile = sourceId && sourceId == platform::entryIdentity(entry.destination, false);
    bool placed = false;
    if (destination.regular && !sameFile) {
        if (!source.exists) {
            // The source left (a rename, or a copy placed and its source
            // removed): what stands at the destination must at least be as
            // large as the file that left.
            const auto attributes = platform::entryAttributes(entry.destination);
            if (entry.sourceSize >= 0 && (!attributes || attributes->size != entry.sourceSize)) {
                note(QStringLiteral("옮긴 파일이 아닌 파일이 목적지에 있음"), entry.destination);
                outcome.unresolved = true;
                return outcome;
            }
            placed = true;
        } else {
            const std::optional<bool> same = platform::sameContent(entry.source, entry.destination);
            if (!same) {
                note(QStringLiteral("비교할 수 없음"), entry.destination);
                outcome.unresolved = true;
                return outcome;
            }
            placed = *same;
        }
    }
    if (!placed) {
        // Nothing of the run's stands whole there: the links still lead to
        // the source, which stays as it is now.
        restoreSetAside(entry, token, outcome);
        outcome.rolledBack = source.exists;
        if (!source.exists && !destination.exists)
            note(QStringLiteral("원본도 사본도 없음"), entry.source);
        return outcome;
    }
    // Links whose library is on a drive that is away follow when it is back.
    for (const JournalEntry::Link &link : entry.links)
        addAway(outcome.waitingFor, entry, link.path);
    bool changed = repointEntryLinks(entry, kTag) > 0;
    // Only a source just found to hold the destination's bytes, and only a
    // file: its bytes stand at the destination.
    if (entry.removesSource && source.exists && source.regular)
        changed = platform::removeNonFolderEntry(entry.source).has_value() || changed;
    discardSetAside(entry, token, outcome);
    outcome.finished = changed;
    outcome.moved = carriesLinks(entry);
    return outcome;
}

// A library's original that becomes a link to its checked copy.
Outcome recoverRelocatedOriginal(const JournalEntry &entry, const QString &token)
{
    Outcome outcome;
    for (const QString &probe : ownHiddenNames(entry.source, QStringLiteral("probe"), token))
        if (look(probe).link)
            removeLeftover(probe, outcome);
    const auto linkReadsCopy = [&] {
        return platform::symbolicLinkDestination(entry.source) == entry.destination;
    };
    // Cut off between the exchange that put the link in the original's place
    // and the unlink of what came out: the original stands under the link's
    // hidden name.
    for (const QString &hidden : ownHiddenNames(entry.source, QStringLiteral("link"), token)) {
        const Entry beside = look(hidden);
        if (!beside.regular)
            continue;
        if (linkReadsCopy() && platform::sameContent(hidden, entry.destination) == true) {
            removeLeftover(hidden, outcome);
            outcome.finished = true;
        } else if (linkReadsCopy() && platform::replaceSymbolicLinkWithFile(entry.source, hidden, entry.destination)) {
            outcome.rolledBack = true; // the original is back in its place
        } else {
            note(QStringLiteral("원본을 숨긴 이름에 그대로 둠"), hidden);
        }
    }
    const Entry source = look(entry.source);
    if (source.link) {
        // It had ended (or just did): the link stands; a link someone else
        // made there is theirs.
        if (linkReadsCopy())
            discardSetAside(entry, token, outcome);
        return outcome;
    }
    if (source.regular && look(entry.destination).regular) {
        const std::optional<bool> same = platform::sameContent(entry.source, entry.destination);
        if (!same) {
            note(QStringLiteral("비교할 수 없음"), entry.destination);
            outcome.unresolved = true;
            return outcome;
        }
        const auto version = platform::fileVersion(entry.source, false);
        if (*same && version && platform::replaceFileWithSymbolicLink(entry.source, entry.destination, &*version)) {
            discardSetAside(entry, token, outcome);
            outcome.finished = true;
            return outcome;
        }
    }
    if (!source.exists)
        note(QStringLiteral("원본이 없음"), entry.source);
    restoreSetAside(entry, token, outcome);
    outcome.rolledBack = outcome.rolledBack || source.regular;
    return outcome;
}

Outcome recoverEmbed(const JournalEntry &entry, const QString &token)
{
    Q_UNUSED(token);
    Outcome outcome;
    const QString &linkPath = entry.destination;
    const QString &temporary = entry.temporary;
    const Entry link = look(linkPath);
    const Entry working = look(temporary);
    if (link.link) {
        // Nothing happened yet, or the copy went again: the link stands. The
        // working copy goes only when it holds the link's bytes whole.
        outcome.rolledBack = true;
        if (working.link)
            removeLeftover(temporary, outcome);
        else if (working.regular && platform::sameContent(temporary, entry.source) == true)
            removeLeftover(temporary, outcome);
        else if (working.exists)
            note(QStringLiteral("작업 사본이 원본과 같지 않아 그대로 둠"), temporary);
        return outcome;
    }
    if (!link.exists) {
        // The link's place stands empty: the whole copy takes it, or the
        // link comes back.
        if (working.regular && platform::sameContent(temporary, entry.source) == true &&
            platform::renameNoReplaceUnchecked(temporary, linkPath)) {
            outcome.finished = true;
            return outcome;
        }
        if (platform::createSymbolicLink(linkPath, entry.source))
            outcome.rolledBack = true;
        if (working.exists)
            note(QStringLiteral("작업 사본을 그대로 둠"), temporary);
        return outcome;
    }
    if (link.regular) {
        // The copy took the link's place; what came out of the exchange
        // (the old link) goes.
        if (working.link)
            removeLeftover(temporary, outcome);
        else if (working.regular && platform::sameContent(temporary, linkPath) == true)
            removeLeftover(temporary, outcome);
        return outcome;
    }
    note(QStringLiteral("링크 자리에 다른 항목이 있음"), linkPath);
    return outcome;
}

Outcome recoverExternalize(const JournalEntry &entry, const QString &token)
{
    Outcome outcome;
    const bool legacy = !platform::isHiddenNameToken(token);
    QStringList asides;
    for (const QString &aside : ownHiddenNames(entry.source, QStringLiteral("aside"), token))
        if (look(aside).regular)
            asides.append(aside);
    const Entry source = look(entry.source);
    if (source.link) {
        for (const QString &aside : asides)
            removeLeftover(aside, outcome);
        return outcome;
    }
    if (source.exists) {
        outcome.rolledBack = source.regular; // it never left
        return outcome;
    }
    // The original left its place for the trash or aside, and its link was
    // not placed yet. It goes for good (to the link) only when the copy
    // holds its bytes.
    QString original;
    if (!asides.isEmpty())
        original = asides.first();
    else if (!entry.trashedPath.isEmpty() && look(entry.trashedPath).regular)
        original = entry.trashedPath;
    const bool copyThere = look(entry.destination).regular;
    bool copyChecked = false;
    if (!original.isEmpty()) {
        copyChecked = copyThere && platform::sameContent(original, entry.destination) == true;
    } else if (copyThere) {
        // Nothing to compare with: the digest the run checked the copy by.
        // A journal of the version before recorded none, and its original
        // left only once the copy was checked.
        const auto fingerprint = ContentFingerprintCalculator::fingerprint(entry.destination);
        copyChecked = legacy || (!entry.checkedDigest.isEmpty() && fingerprint && fingerprint->digest == entry.checkedDigest);
    }
    if (copyChecked && platform::createSymbolicLink(entry.source, entry.destination)) {
        for (const QString &aside : asides)
            removeLeftover(aside, outcome);
        outcome.finished = true;
        return outcome;
    }
    if (!original.isEmpty()) {
        const bool back = original == entry.trashedPath
                              ? platform::restoreFromTrash(original, entry.source).has_value()
                              : platform::renameNoReplaceUnchecked(original, entry.source).has_value();
        if (back) {
            outcome.rolledBack = true;
            return outcome;
        }
    }
    note(QStringLiteral("원본도 확인된 사본도 없음 (휴지통 확인)"), entry.source);
    return outcome;
}

QString standardized(const QString &path) { return path.isEmpty() ? path : standardizedPath(path); }

// Whether one of the entry's own links, in a known library, led to `path`
// when the run began, and still reads what it read then (or its new place):
// the run's word for a source outside every known folder.
bool vouchedByLinks(const JournalEntry &entry, const QString &path, const JournalPlaces &places)
{
    for (const JournalEntry::Link &link : entry.links) {
        if (!places.inLibrary(link.path))
            continue;
        if (standardized(resolveSymlinkDestinationPath(link.expected, link.path)) != standardized(path))
            continue;
        if (awayVolume(entry, link.path))
            return true; // read again once its drive is back
        const auto text = platform::symbolicLinkDestination(link.path);
        if (text && (*text == link.expected || *text == entry.destination))
            return true;
    }
    return false;
}

// A trashed entry's place: "files" in the home trash or a volume's.
bool isInATrash(const QString &path)
{
    const QString files = parentFolderPath(standardized(path));
    if (lastPathComponent(files) != u"files")
        return false;
    const QString trash = parentFolderPath(files);
    const QString uid = QString::number(::getuid());
    return trash == standardized(platform::homeTrashFolder()) || lastPathComponent(trash) == QStringLiteral(".Trash-") + uid ||
           (lastPathComponent(trash) == uid && lastPathComponent(parentFolderPath(trash)) == u".Trash");
}

} // namespace

QString JournalEntryRecovery::libraryBundleHolding(const QString &path)
{
    for (QString at = path; !at.isEmpty() && at != u'/'; at = parentFolderPath(at))
        if (lastPathComponent(at).endsWith(QStringLiteral(".fcpbundle"), Qt::CaseInsensitive))
            return at;
    return {};
}

QString JournalEntryRecovery::changedPlaceOf(const JournalEntry &entry)
{
    if (entry.kind == JournalEntry::Kind::embed)
        return entry.destination;
    if (entry.kind == JournalEntry::Kind::externalize || entry.replacesSourceWithLink)
        return entry.source;
    return {};
}

bool JournalEntryRecovery::changedKindInLibrary(const JournalEntry &entry)
{
    const QString place = changedPlaceOf(entry);
    if (place.isEmpty())
        return false;
    const Entry now = look(place);
    return entry.kind == JournalEntry::Kind::embed ? now.regular : now.link;
}

bool JournalEntryRecovery::namesOnlyKnownPlaces(const JournalEntry &entry, const JournalPlaces &places, QString *why)
{
    const auto refuse = [why](const QString &path) {
        if (why)
            *why = path;
        return false;
    };
    const QString destinationFolder = parentFolderPath(standardized(entry.destination));
    for (const QString &folder : entry.partialFolders)
        if (standardized(folder) != destinationFolder)
            return refuse(folder);
    for (const JournalEntry::Link &link : entry.links)
        if (!places.inLibrary(link.path))
            return refuse(link.path);
    switch (entry.kind) {
    case JournalEntry::Kind::embed:
        if (!places.inLibrary(entry.destination))
            return refuse(entry.destination);
        if (entry.temporary != entry.destination + QStringLiteral(".embed_tmp"))
            return refuse(entry.temporary);
        // Its source is only read (and named by the link that comes back
        // when its place stands empty): it may lie anywhere.
        return true;
    case JournalEntry::Kind::externalize:
        if (!places.inLibrary(entry.source))
            return refuse(entry.source);
        if (!places.inAnyPlace(entry.destination))
            return refuse(entry.destination);
        if (!entry.trashedPath.isEmpty() && !isInATrash(entry.trashedPath))
            return refuse(entry.trashedPath);
        return entry.temporary.isEmpty() || refuse(entry.temporary);
    case JournalEntry::Kind::transfer:
        break;
    }
    if (!entry.temporary.isEmpty())
        return refuse(entry.temporary);
    if (entry.replacesSourceWithLink) {
        if (!places.inLibrary(entry.source))
            return refuse(entry.source);
        return places.inAnyPlace(entry.destination) || refuse(entry.destination);
    }
    // A source that goes once its bytes are elsewhere must be one of
    // Reelcask's places, or what the run's own links led to; one that is
    // only read may lie anywhere.
    const bool sourceKnown = places.inAnyPlace(entry.source) || vouchedByLinks(entry, entry.source, places);
    if (entry.removesSource && !sourceKnown)
        return refuse(entry.source);
    // A rename's new name lies beside the file it renames.
    const bool beside = sourceKnown && parentFolderPath(standardized(entry.source)) == destinationFolder;
    return places.inAnyPlace(entry.destination) || beside || refuse(entry.destination);
}

JournalEntryRecovery::Outcome JournalEntryRecovery::recover(const JournalEntry &entry, const QString &token)
{
    Outcome outcome;
    // A file whose drive is away is left as it is, whole, until it is back.
    for (const QString &path : {entry.source, entry.destination, entry.temporary})
        addAway(outcome.waitingFor, entry, path);
    if (!outcome.waitingFor.isEmpty())
        return outcome;
    if (platform::isHiddenNameToken(token))
        for (const QString &folder : entry.partialFolders)
            outcome.partials += platform::removeStalePartialCopies(folder, token);
    // A link swap cut off leaves the new link beside the link, or beside
    // the original that a link was to replace.
    QStringList swapped;
    for (const JournalEntry::Link &link : entry.links)
        swapped.append(link.path);
    if (entry.replacesSourceWithLink || entry.kind == JournalEntry::Kind::externalize)
        swapped.append(entry.source);
    removeLinksMadeBeside(swapped, token, outcome);

    if (entry.state == JournalEntry::State::done) {
        outcome.moved = carriesLinks(entry) && look(entry.destination).regular;
        return outcome;
    }
    Outcome decided;
    switch (entry.kind) {
    case JournalEntry::Kind::externalize:
        decided = recoverExternalize(entry, token);
        break;
    case JournalEntry::Kind::embed:
        decided = recoverEmbed(entry, token);
        break;
    case JournalEntry::Kind::transfer:
        decided = entry.replacesSourceWithLink ? recoverRelocatedOriginal(entry, token) : recoverTransfer(entry, token);
        break;
    }
    decided.partials += outcome.partials;
    return decided;
}

} // namespace rc
