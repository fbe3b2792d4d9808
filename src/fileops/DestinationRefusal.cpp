#include "fileops/DestinationRefusal.h"

#include "appservices/AppSettings.h"
#include "core/Localizable.h"
#include "core/PathComponents.h"
#include "core/PathContainment.h"
#include "core/PathNormalizer.h"
#include "core/StandardizedPath.h"
#include "platform/EntryIdentity.h"
#include "platform/MountedVolumes.h"
#include "platform/VolumeInfo.h"
#include "storage/StorageFacade.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace rc {
namespace {

using platform::EntryIdentity;

// One folder as the disk knows it: its real path (links and ".." resolved)
// and the identities of it and of every folder above it, itself first.
struct RealPlace {
    QString canonical;
    QList<EntryIdentity> chain;
    bool holds(const EntryIdentity &folder) const { return chain.contains(folder); }
};

// The real place of `path`; a path that does not exist yet is placed where
// its nearest existing folder really is, with the missing rest appended.
std::optional<RealPlace> realPlaceOf(const QString &path)
{
    // As written: a ".." after a link climbs from where the link leads, so
    // the text is never cleaned before the disk resolves it.
    QString existing = path.startsWith(u'/') ? path : QDir::currentPath() + u'/' + path;
    while (existing.size() > 1 && existing.endsWith(u'/'))
        existing.chop(1);
    QString rest;
    QString canonical = QFileInfo(existing).canonicalFilePath();
    while (canonical.isEmpty()) {
        const qsizetype slash = existing.lastIndexOf(u'/');
        if (slash <= 0 && existing == QStringLiteral("/"))
            return std::nullopt;
        const QString name = existing.mid(slash + 1);
        rest = rest.isEmpty() ? name : name + u'/' + rest;
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
        canonical = QFileInfo(existing).canonicalFilePath();
    }
    RealPlace place;
    place.canonical = rest.isEmpty() ? canonical : standardizedPath(pathInFolder(canonical, rest));
    for (QString folder = canonical;; folder = parentFolderPath(folder)) {
        if (const auto identity = platform::entryIdentity(folder))
            place.chain.append(*identity);
        if (folder == QStringLiteral("/") || folder.isEmpty())
            break;
    }
    return place;
}

// Whether the destination is `folder` or lies inside it, by identity, or
// by its spelling when the folder does not exist (yet).
bool isSameOrInsideFolder(const QString &destination, const std::optional<RealPlace> &place, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString written = standardizedPath(folder);
    if (isSameOrInside(standardizedPath(destination), written))
        return true;
    if (!place)
        return false;
    if (const auto identity = platform::entryIdentity(folder))
        return place->holds(*identity);
    // Not made yet: compared where it would be, its own links resolved as
    // the destination's are (a cache folder set through a linked folder).
    const std::optional<RealPlace> folderPlace = realPlaceOf(folder);
    return isSameOrInside(place->canonical, folderPlace ? folderPlace->canonical : written);
}

bool isFolderItself(const std::optional<RealPlace> &place, const QString &destination, const QString &folder)
{
    if (standardizedPath(destination) == standardizedPath(folder))
        return true;
    if (!place || place->chain.isEmpty())
        return false;
    if (const auto identity = platform::entryIdentity(folder))
        return place->chain.first() == *identity;
    const std::optional<RealPlace> folderPlace = realPlaceOf(folder);
    return folderPlace && folderPlace->canonical == place->canonical;
}

// A folder on a volume mounted below the removable-media folder: its device
// differs from the one of that folder.
bool isOnRemovableMount(const std::optional<RealPlace> &place, const QString &removableMediaFolder)
{
    if (!place || place->chain.isEmpty() || removableMediaFolder.isEmpty())
        return false;
    const auto media = platform::entryIdentity(removableMediaFolder);
    return media && place->holds(*media) && place->chain.first().device != media->device;
}

// The home folder is the folder itself or lies inside it.
bool holdsTheHomeFolder(const QString &folder)
{
    const auto home = realPlaceOf(QDir::homePath());
    const auto identity = platform::entryIdentity(folder);
    return home && identity && home->holds(*identity);
}

QMutex &testRulesLock()
{
    static QMutex lock;
    return lock;
}

std::optional<DestinationRules> &testRules()
{
    static std::optional<DestinationRules> rules;
    return rules;
}

} // namespace

void DestinationRules::setForTesting(std::optional<DestinationRules> rules)
{
    QMutexLocker lock(&testRulesLock());
    testRules() = std::move(rules);
}

QString DestinationRefusal::messageKey() const
{
    switch (reason) {
    case DestinationRefusalReason::fileSystemRoot:
        return QStringLiteral("transfer_dest_root_message");
    case DestinationRefusalReason::systemFolder:
        return QStringLiteral("transfer_dest_system_folder_message");
    case DestinationRefusalReason::programFolder:
        return QStringLiteral("transfer_dest_app_folder_message");
    case DestinationRefusalReason::insideLibraryBundle:
        return QStringLiteral("transfer_dest_inside_bundle_message");
    case DestinationRefusalReason::insideSource:
        return QStringLiteral("transfer_dest_inside_source_message");
    case DestinationRefusalReason::driveAway:
        return QStringLiteral("transfer_dest_drive_away_message");
    }
    return {};
}

QString DestinationRefusal::message() const { return localized(messageKey()); }

QString DestinationRefusal::mediaFolderMessageKey() const
{
    switch (reason) {
    case DestinationRefusalReason::fileSystemRoot:
        return QStringLiteral("media_folder_refused_root_message");
    case DestinationRefusalReason::systemFolder:
        return QStringLiteral("media_folder_refused_system_folder_message");
    case DestinationRefusalReason::programFolder:
        return QStringLiteral("media_folder_refused_app_folder_message");
    case DestinationRefusalReason::insideLibraryBundle:
        return QStringLiteral("media_folder_refused_inside_bundle_message");
    case DestinationRefusalReason::insideSource:
        break; // nothing is being moved
    case DestinationRefusalReason::driveAway:
        break;
    }
    return messageKey();
}

QString DestinationRefusal::mediaFolderMessage() const { return localized(mediaFolderMessageKey()); }

FileJobError DestinationRefusal::jobError() const
{
    return FileJobError::keyed(FileJobErrorCode::destinationRefused, messageKey());
}

DestinationRules DestinationRules::forThisProcess()
{
    {
        QMutexLocker lock(&testRulesLock());
        if (testRules())
            return *testRules();
    }
    DestinationRules rules;
    rules.systemFolders = {QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev"),
                           QStringLiteral("/run")};
    rules.removableMediaFolder = QStringLiteral("/run/media");
    rules.programFolders = {storageFolderPath(), cacheFolderPath(), parentFolderPath(appSettingsFilePath())};
    return rules;
}

std::optional<DestinationRefusal> refusedDestination(const QString &destination, const QStringList &sources,
                                                     const DestinationRules &rules)
{
    const std::optional<RealPlace> place = realPlaceOf(destination);
    const auto refusal = [](DestinationRefusalReason reason, const QString &folder) {
        return DestinationRefusal{reason, folder};
    };
    if (isFolderItself(place, destination, rules.fileSystemRoot))
        return refusal(DestinationRefusalReason::fileSystemRoot, rules.fileSystemRoot);
    for (const QString &folder : rules.systemFolders)
        if (isSameOrInsideFolder(destination, place, folder) && !isOnRemovableMount(place, rules.removableMediaFolder))
            return refusal(DestinationRefusalReason::systemFolder, folder);
    for (const QString &folder : rules.programFolders) {
        // A folder that holds the home folder (a data or settings folder
        // set to the home folder) is refused only as itself.
        const bool refused = holdsTheHomeFolder(folder) ? isFolderItself(place, destination, folder)
                                                        : isSameOrInsideFolder(destination, place, folder);
        if (refused)
            return refusal(DestinationRefusalReason::programFolder, folder);
    }
    if (isInsideLibraryBundle(standardizedPath(destination)) || (place && isInsideLibraryBundle(place->canonical)))
        return refusal(DestinationRefusalReason::insideLibraryBundle, destination);
    for (const QString &source : sources)
        if (isSameOrInsideFolder(destination, place, source))
            return refusal(DestinationRefusalReason::insideSource, source);
    return std::nullopt;
}

JudgedDestination holdAndJudgeDestination(const QString &destination, const QStringList &sources)
{
    JudgedDestination judged;
    if (auto held = platform::HeldFolder::open(destination))
        judged.folder = *held;
    judged.refusal = refusedDestination(destination, sources);
    // The mount table decides, never the folder: a drive that left without
    // its event having come by yet leaves its mount folder on the internal
    // disk, and what went there would be hidden by the drive's next mount.
    if (const std::optional<QString> name = platform::volumesFolderComponent(destination);
        !judged.refusal && name && !name->isEmpty()) {
        const QString root = pathInFolder(platform::volumeInfo().volumesFolder(), *name);
        if (!platform::volumeInfo().isVolumeMounted(root))
            judged.refusal = DestinationRefusal{DestinationRefusalReason::driveAway, root};
    }
    return judged;
}

} // namespace rc
