#include "mediafolders/ScanEntryRules.h"

#include "core/FinderOrder.h"
#include "core/MediaExtensions.h"
#include "core/PathContainment.h"
#include "model/FileSizeFormat.h"
#include "model/MediaKind.h"

#include <QCollator>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <array>

namespace rc {

const QSet<QString> &excludedSystemPaths()
{
    static const QSet<QString> paths{
        QStringLiteral("/System"), QStringLiteral("/Library"), QStringLiteral("/private"), QStringLiteral("/usr"),
        QStringLiteral("/bin"),    QStringLiteral("/sbin"),    QStringLiteral("/var"),     QStringLiteral("/tmp"),
        QStringLiteral("/etc"),    QStringLiteral("/dev"),     QStringLiteral("/opt"),     QStringLiteral("/cores"),
        QStringLiteral("/AppleInternal"), QStringLiteral("/Applications"),
        QStringLiteral("/proc"),   QStringLiteral("/sys"),     QStringLiteral("/run"),
    };
    return paths;
}

const QSet<QString> &excludedCacheFolderNames()
{
    static const QSet<QString> names{QStringLiteral("Render Files"), QStringLiteral("Transcoded Media"),
                                     QStringLiteral("Proxy Media"), QStringLiteral("Analysis Files")};
    return names;
}

const QSet<QString> &excludedTemplateFolderNames()
{
    static const QSet<QString> names{QStringLiteral("Motion Templates.localized")};
    return names;
}

const QSet<QString> &excludedDevelopmentFolderNames()
{
    static const QSet<QString> names{
        QStringLiteral("Pods"),        QStringLiteral("node_modules"), QStringLiteral("DerivedData"),
        QStringLiteral("Carthage"),    QStringLiteral("xcuserdata"),   QStringLiteral("xcshareddata"),
        QStringLiteral("Preview Content"), QStringLiteral("__pycache__"), QStringLiteral("target"),
        QStringLiteral("vendor")};
    return names;
}

const QSet<QString> &excludedBundleExtensions()
{
    static const QSet<QString> extensions{
        QStringLiteral("xcassets"),    QStringLiteral("appiconset"), QStringLiteral("imageset"),
        QStringLiteral("colorset"),    QStringLiteral("launchimage"), QStringLiteral("xcstickers"),
        QStringLiteral("dataset"),     QStringLiteral("textureset"), QStringLiteral("lproj"),
        QStringLiteral("dsym")};
    return extensions;
}

bool isScannableDirectory(const QString &path, const QString &name, bool isSymlink, bool isPackage)
{
    if (excludedSystemPaths().contains(path) || excludedCacheFolderNames().contains(name)
        || excludedTemplateFolderNames().contains(name) || isSymlink)
        return false;
    const QString extension = lowerCaseExtension(name);
    if (isPackage && extension != QLatin1String("fcpbundle"))
        return false;
    if (!extension.isEmpty() && excludedBundleExtensions().contains(extension))
        return false;
    return !excludedDevelopmentFolderNames().contains(name);
}

bool hasMediaExtension(std::string_view utf8Name)
{
    const size_t dot = utf8Name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 >= utf8Name.size())
        return false;
    const std::string_view extension = utf8Name.substr(dot + 1);
    // Every media extension is short ASCII; anything longer is no media file.
    if (extension.size() > 6)
        return false;
    std::array<char, 8> lower{};
    for (size_t i = 0; i < extension.size(); ++i) {
        const char c = extension[i];
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
        lower[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return mediaExtensions().contains(QLatin1StringView(lower.data(), qsizetype(extension.size())));
}

QString relativePathBelow(const QString &path, const QString &root)
{
    if (const std::optional<QString> below = pathBelow(path, root))
        return u'/' + *below;
    return isSameOrInside(path, root) ? QString() : path;
}

std::optional<QDateTime> dateFromMs(const std::optional<qint64> &ms)
{
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}

std::optional<MediaFile> makeMediaFile(const platform::DirEntry &entry, const QString &root)
{
    if (entry.isSymlink())
        return std::nullopt;
    const std::optional<MediaKind> kind = mediaKindForExtension(lowerCaseExtension(entry.name));
    if (!kind)
        return std::nullopt;
    // One locale for the whole scan: building one per file costs more than
    // formatting the size.
    thread_local const QLocale locale;
    MediaFile file;
    file.id = QUuid::createUuid();
    file.url = entry.path;
    file.name = entry.name;
    file.sizeBytes = entry.size >= 1 ? entry.size : 0;
    file.size = file.sizeBytes >= 1 ? formatFileSize(file.sizeBytes, locale) : QStringLiteral("-");
    file.mediaType = *kind;
    file.relativePath = relativePathBelow(entry.path, root);
    file.creationDate = dateFromMs(entry.createdMs);
    file.modificationDate = dateFromMs(entry.modifiedMs);
    return file;
}

MediaSubfolder makeScannedSubfolder(const QString &path, const QString &name,
                                    const std::optional<QDateTime> &modified,
                                    const std::optional<QDateTime> &created, ScanResult contents)
{
    MediaSubfolder sub;
    sub.id = QUuid::createUuid();
    sub.url = path;
    sub.name = name;
    sub.subfolders = std::move(contents.subfolders);
    sub.files = std::move(contents.files);
    sub.lastModificationDate = modified;
    sub.creationDate = created;
    sub.recalculateCachedCounts();
    return sub;
}

namespace {

// Sorting by collation keys: one key per name, then byte comparisons, instead
// of a collator call per comparison.
template<typename T>
void sortByCollation(QList<T> &items)
{
    if (items.size() < 2)
        return;
    thread_local const QCollator collator = [] {
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator c(locale);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(size_t(items.size()));
    bool sorted = true;
    for (qsizetype i = 0; i < items.size(); ++i) {
        keys.emplace_back(collator.sortKey(items.at(i).name), i);
        if (sorted && i > 0 && keys[size_t(i)].first.compare(keys[size_t(i - 1)].first) < 0)
            sorted = false;
    }
    if (sorted)
        return;
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    QList<T> out;
    out.reserve(items.size());
    for (const auto &key : keys)
        out.append(std::move(items[key.second]));
    items = std::move(out);
}

} // namespace

void sortByName(QList<MediaSubfolder> &subfolders)
{
    sortByCollation(subfolders);
}

void sortByName(QList<MediaFile> &files)
{
    sortByCollation(files);
}

void sortScanResult(ScanResult &result)
{
    sortByName(result.subfolders);
    sortByName(result.files);
}

} // namespace rc
