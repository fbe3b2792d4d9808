#include "library/FCPLibraryDiscoveryService.h"
#include "core/PathComponents.h"

#include "core/MediaExtensions.h"
#include "core/FinderOrder.h"
#include "core/StandardizedPath.h"
#include "library/LibraryBundleLayout.h"
#include "platform/DirectoryWalker.h"

#include <QFileInfo>

#include <algorithm>

#include <cerrno>

namespace rc::FCPLibraryDiscoveryService {
namespace {

QString withoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? name : name.left(dot);
}

// "Something exists there and is a folder" (a link to a folder counts, as
// the platform's existence test follows links).
bool isFolder(const QString &path)
{
    return QFileInfo(path).isDir();
}

QString childPath(const QString &folder, QStringView name)
{
    return QString(folder).append(u'/').append(name);
}

bool holdsEventMedia(const QString &folder)
{
    return isFolder(childPath(folder, bundle::kOriginalMedia)) || isFolder(childPath(folder, bundle::kTranscodedMedia));
}

platform::WalkOptions typesOnly()
{
    platform::WalkOptions options;
    options.skipHidden = true;
    options.skipPackageContents = true;
    options.wantStat = false;
    return options;
}

} // namespace

const QSet<QString> &backupFolderNames()
{
    static const QSet<QString> names{
        QStringLiteral("final cut backups"),
        QStringLiteral("final cut backups.localized"),
        QStringLiteral("final cut pro backups"),
        QStringLiteral("final cut pro backups.localized"),
    };
    return names;
}

const QList<QRegularExpression> &datedBackupPatterns()
{
    // Unicode properties: a digit is any decimal digit, as the platform's
    // regular expressions have it.
    static const QList<QRegularExpression> patterns = [] {
        const auto unicode = QRegularExpression::UseUnicodePropertiesOption;
        QList<QRegularExpression> list{
            QRegularExpression(QStringLiteral(R"(^\d{8}_\d{4}(?:_GMT[+-]?\d{1,2})?$)"),
                               unicode | QRegularExpression::CaseInsensitiveOption),
            QRegularExpression(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}\s+\d{4}$)"), unicode),
            QRegularExpression(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}\s+\d{2}[-:.]\d{2}[-:.]\d{2}$)"), unicode),
            QRegularExpression(QStringLiteral(R"(^\d{4}\.\d{2}\.\d{2}\s+\d{2}\.\d{2}\.\d{2}$)"), unicode),
        };
        for (const QRegularExpression &pattern : list)
            Q_ASSERT_X(pattern.isValid(), "datedBackupPatterns", qPrintable(pattern.errorString()));
        return list;
    }();
    return patterns;
}

const QSet<QString> &skippedPackageExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("xcassets"), QStringLiteral("lproj"),       QStringLiteral("appiconset"),
        QStringLiteral("framework"), QStringLiteral("app"),        QStringLiteral("xpc"),
        QStringLiteral("appex"),    QStringLiteral("xcodeproj"),   QStringLiteral("xcworkspace"),
        QStringLiteral("playground"), QStringLiteral("swiftpm"),
    };
    return extensions;
}

const QSet<QString> &skippedDirectoryNames()
{
    static const QSet<QString> names{
        QStringLiteral("node_modules"),     QStringLiteral("Pods"),        QStringLiteral(".git"),
        QStringLiteral("DerivedData"),      QStringLiteral("Build"),       QStringLiteral(".build"),
        QStringLiteral("Carthage"),         QStringLiteral(".swiftpm"),    QStringLiteral("__pycache__"),
        QStringLiteral("venv"),             QStringLiteral(".venv"),       QStringLiteral("Motion Templates.localized"),
        QStringLiteral(".Trash"),           QStringLiteral(".Spotlight-V100"), QStringLiteral(".fseventsd"),
        QStringLiteral(".TemporaryItems"),  QStringLiteral("#recycle"),
    };
    return names;
}

LibraryListing discoverLibraries(const QString &folder)
{
    const QString standardized = standardizedPath(folder);
    if (standardized.isEmpty())
        return platform::operationFailure(ENOENT, folder);
    if (lowerCaseExtension(lastPathComponent(standardized)) == bundle::kBundleExtension && !isBackupLibrary(standardized))
        return QStringList{standardized};

    QStringList found;
    const bool listed = platform::listDirectory(standardized, typesOnly(), [&](const platform::DirEntry &entry) {
        if (lowerCaseExtension(entry.name) == bundle::kBundleExtension)
            found.append(standardizedPath(entry.path));
        return platform::WalkAction::proceed;
    });
    if (!listed)
        return platform::operationFailure(errno, standardized);
    found.removeIf([](const QString &library) { return isBackupLibrary(library); });
    std::stable_sort(found.begin(), found.end(), [](const QString &a, const QString &b) {
        return finderLess(lastPathComponent(a), lastPathComponent(b));
    });
    return found;
}

bool isBackupLibrary(const QString &libraryPath)
{
    const QStringList components = libraryPath.split(u'/', Qt::SkipEmptyParts);
    for (const QString &component : components)
        if (backupFolderNames().contains(component.toLower()))
            return true;
    const QString name = withoutExtension(lastPathComponent(libraryPath));
    const bool datedName = std::any_of(datedBackupPatterns().begin(), datedBackupPatterns().end(),
                                       [&](const QRegularExpression &pattern) { return pattern.match(name).hasMatch(); });
    if (!datedName)
        return false;
    // A library named like a date that holds media is the user's own.
    return hasNoEventMedia(libraryPath);
}

bool hasNoEventMedia(const QString &libraryPath)
{
    if (holdsEventMedia(libraryPath))
        return false;
    bool foundMedia = false;
    const bool opened = platform::walkDirectory(libraryPath, typesOnly(), [&](const platform::DirEntry &entry) {
        if (lowerCaseExtension(entry.name) != u"fcpevent")
            return platform::WalkAction::proceed;
        // The editor keeps an event's database as "CurrentVersion.fcpevent"
        // inside the event folder, whose media folders sit next to it; an
        // event stored as a ".fcpevent" folder holds them itself.
        const QString eventFolder = entry.isDirectory() ? entry.path : entry.path.left(entry.path.lastIndexOf(u'/'));
        if (holdsEventMedia(eventFolder)) {
            foundMedia = true;
            return platform::WalkAction::stop;
        }
        return platform::WalkAction::skipChildren;
    });
    if (!opened)
        return false;
    return !foundMedia;
}

} // namespace rc::FCPLibraryDiscoveryService
