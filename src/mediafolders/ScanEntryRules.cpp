#include "mediafolders/ScanEntryRules.h"

#include "core/FinderOrder.h"
#include "core/MediaExtensions.h"
#include "core/PathContainment.h"
#include "model/FileSizeFormat.h"
#include "model/MediaKind.h"
#include "model/MediaTreeCounting.h"

#include <QCollator>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <vector>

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
    // Looked up in place: no string is made for the entry.
    std::array<char16_t, 8> lower{};
    for (size_t i = 0; i < extension.size(); ++i) {
        const char c = extension[i];
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
        lower[i] = (c >= 'A' && c <= 'Z') ? char16_t(c - 'A' + 'a') : char16_t(c);
    }
    return mediaExtensions().contains(
        QString::fromRawData(reinterpret_cast<const QChar *>(lower.data()), qsizetype(extension.size())));
}

QString relativePathBelow(const QString &path, const QString &root)
{
    if (!isSameOrInside(path, root))
        return path;
    // "/" and what follows the root (pathBelow's rule), in one copy: the
    // "/" after the root is the text's first character.
    const qsizetype end = root.endsWith(u'/') ? root.size() - 1 : root.size();
    return end + 1 < path.size() ? path.sliced(end) : QString();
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
    const std::optional<MediaKind> kind = mediaKindForFileName(entry.name);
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
    // The scanned subfolders were counted as they were made: this node's
    // count adds theirs (a recount of the subtree at every level would cost
    // the tree's depth in passes over every file).
    setCountsFromOwnFilesAndDirectSubfolders(sub);
    return sub;
}

namespace {

// Sorting by comparisons of the collator: ICU compares two names only as far
// as they differ (and Latin text on its fast path), where a sort key costs
// the whole name at every level of the collation; over a scan that was a
// third of its time. ICU orders by strcoll exactly as by the keys.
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
    const auto before = [&items](qsizetype a, qsizetype b) {
        return collator.compare(items.at(a).name, items.at(b).name) < 0;
    };
    bool sorted = true;
    for (qsizetype i = 1; i < items.size() && sorted; ++i)
        sorted = !before(i, i - 1);
    if (sorted)
        return;
    std::vector<qsizetype> order(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), before);
    QList<T> out;
    out.reserve(items.size());
    for (const qsizetype i : order)
        out.append(std::move(items[i]));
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
