#include "mediafolders/ScanEntryRules.h"

#include "core/FastThreadLocal.h"
#include "core/FinderOrder.h"
#include "core/MediaExtensions.h"
#include "core/PathContainment.h"
#include "mediafolders/SizeTextMemo.h"
#include "platform/SharedText.h"
#include "model/MediaKind.h"
#include "model/MediaTreeCounting.h"
#include "model/TreeNodeId.h"

#include <QCollator>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cstring>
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

namespace {

// Marks of the stat filter: folders are stat'ed for their dates and
// identity; a media file's mark is this plus its kind.
constexpr quint8 kFolderMark = 1;
constexpr quint8 kFirstMediaMark = 2;

} // namespace

quint8 scanStatMark(std::string_view utf8Name, platform::DirEntry::Type type)
{
    if (type == platform::DirEntry::Type::directory)
        return kFolderMark;
    if (type == platform::DirEntry::Type::symlink)
        return 0;
    const std::optional<MediaKind> kind = mediaKindForUtf8FileName(utf8Name);
    return kind ? quint8(kFirstMediaMark + quint8(*kind)) : 0;
}

QString relativePathBelow(const QString &path, const QString &root)
{
    if (!isSameOrInside(path, root))
        return path;
    // "/" and what follows the root (pathBelow's rule), in one copy: the
    // "/" after the root is the text's first character.
    const qsizetype end = root.endsWith(u'/') ? root.size() - 1 : root.size();
    return end + 1 < path.size() ? sharedTail(path, end) : QString();
}

std::optional<QDateTime> dateFromMs(const std::optional<qint64> &ms)
{
    if (!ms)
        return std::nullopt;
    // A UTC date copied and set to the count: making one from the count
    // builds a date and sets its zone before it sets the count, for both
    // dates of every file a scan lists.
    static const QDateTime utc = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    std::optional<QDateTime> date(utc);
    date->setMSecsSinceEpoch(*ms);
    return date;
}

namespace {

// The kind of a listed file that is a media file; none for any other entry
// and for a symbolic link.
std::optional<MediaKind> scannedMediaKind(const platform::DirEntry &entry)
{
    if (entry.isSymlink())
        return std::nullopt;
    // The mark was read from this very name (its UTF-8 bytes, as listed).
    if (entry.filterMark >= kFirstMediaMark)
        return MediaKind(entry.filterMark - kFirstMediaMark);
    return mediaKindForFileName(entry.name);
}

void fillMediaFile(MediaFile &file, const platform::DirEntry &entry, const QString &root, MediaKind kind)
{
    // One locale for the whole scan (building one per file costs more than
    // formatting the size), and each size text made once.
    thread_local SizeTextMemo sizeTexts RC_FAST_THREAD_LOCAL;
    file.id = newTreeNodeId();
    file.url = entry.path;
    // The name and the path below the root are the path's ends: they share
    // its buffer (the walker's name does already).
    const qsizetype nameAt = entry.path.size() - entry.name.size();
    if (entry.name.constData() == entry.path.constData() + nameAt) {
        file.name = entry.name;
    } else {
        const bool nameEndsPath = nameAt > 0 && entry.path.at(nameAt - 1) == u'/'
                                  && QStringView(entry.path).sliced(nameAt) == entry.name;
        file.name = nameEndsPath ? sharedTail(file.url, nameAt) : entry.name;
    }
    file.sizeBytes = entry.size >= 1 ? entry.size : 0;
    file.size = file.sizeBytes >= 1 ? sizeTexts.text(file.sizeBytes) : QStringLiteral("-");
    file.mediaType = kind;
    file.relativePath = relativePathBelow(entry.path, root);
    file.creationDate = dateFromMs(entry.createdMs);
    file.modificationDate = dateFromMs(entry.modifiedMs);
}

} // namespace

std::optional<MediaFile> makeMediaFile(const platform::DirEntry &entry, const QString &root)
{
    const std::optional<MediaKind> kind = scannedMediaKind(entry);
    if (!kind)
        return std::nullopt;
    MediaFile file;
    fillMediaFile(file, entry, root, *kind);
    return file;
}

bool appendMediaFile(std::vector<MediaFile> &files, const platform::DirEntry &entry, const QString &root)
{
    const std::optional<MediaKind> kind = scannedMediaKind(entry);
    if (!kind)
        return false;
    fillMediaFile(files.emplace_back(), entry, root, *kind);
    return true;
}

MediaSubfolder makeScannedSubfolder(const QString &path, const QString &name,
                                    const std::optional<QDateTime> &modified,
                                    const std::optional<QDateTime> &created, ScanResult contents)
{
    MediaSubfolder sub;
    sub.id = newTreeNodeId();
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

const QCollator &scanCollator()
{
    thread_local const QCollator collator RC_FAST_THREAD_LOCAL = [] {
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator c(locale);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// Where each printable ASCII character stands in the collator's order, as
// asciiPlacesInOrder learns it from the collator.
using AsciiRanks = std::array<quint8, 128>;

// A name's first sixteen characters as their places in the collator's
// order, one per byte, eight to a number and the first in the highest (a
// name that ends sooner fills with 0, below every place): comparing the
// numbers compares those characters as the places do. False when the name
// is not printable ASCII.
bool asciiRankKey(QStringView name, const AsciiRanks &ranks, std::array<quint64, 2> &key)
{
    for (size_t word = 0; word < key.size(); ++word) {
        quint64 out = 0;
        for (qsizetype i = qsizetype(word) * 8; i < qsizetype(word + 1) * 8; ++i) {
            quint8 rank = 0;
            if (i < name.size()) {
                const char16_t c = name[i].unicode();
                if (c < 0x20 || c >= 0x7F)
                    return false;
                rank = ranks[c];
            }
            out = (out << 8) | rank;
        }
        key[word] = out;
    }
    for (qsizetype i = 16; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c < 0x20 || c >= 0x7F)
            return false;
    }
    return true;
}

// Two printable-ASCII names by their characters' places from character
// `from` on (below 0: the first comes first); a name that is a prefix of the
// other comes first.
int asciiRankCompare(QStringView x, QStringView y, qsizetype from, const AsciiRanks &ranks)
{
    const qsizetype common = std::min(x.size(), y.size());
    for (qsizetype i = from; i < common; ++i) {
        const quint8 rx = ranks[x[i].unicode()];
        const quint8 ry = ranks[y[i].unicode()];
        if (rx != ry)
            return rx < ry ? -1 : 1;
    }
    return x.size() < y.size() ? -1 : x.size() > y.size() ? 1 : 0;
}

// The places, and whether comparing names by them is comparing them as the
// collator does, for every name of printable ASCII. That is proved once
// per thread, over every name of up to two such characters and the empty
// name: ordered by their places, each must stand to the next as the
// collator has it, equal exactly where it holds them equal. A collator
// that joins letters ("ch", "aa"), ignores a character, or tells
// characters apart only past the first difference fails it; every level is
// then sorted by the collator alone.
struct AsciiOrder {
    AsciiRanks ranks{};
    bool proven = false;
};

const AsciiOrder &asciiOrder()
{
    thread_local const AsciiOrder order RC_FAST_THREAD_LOCAL = [] {
        const QCollator &collator = scanCollator();
        AsciiOrder out;
        out.ranks = asciiPlacesInOrder(collator);
        std::vector<QString> names{QString()};
        for (char16_t first = 0x20; first < 0x7F; ++first) {
            names.emplace_back(QChar(first));
            for (char16_t second = 0x20; second < 0x7F; ++second)
                names.push_back(QString(QChar(first)) + QChar(second));
        }
        std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
            return asciiRankCompare(a, b, 0, out.ranks) < 0;
        });
        for (size_t i = 1; i < names.size(); ++i) {
            const int expected = asciiRankCompare(names[i - 1], names[i], 0, out.ranks);
            const int found = collator.compare(names[i - 1], names[i]);
            if (expected != (found < 0 ? -1 : found > 0 ? 1 : 0))
                return out;
        }
        out.proven = true;
        return out;
    }();
    return order;
}

// Sorting a level: a sort key per name costs the whole name at every level
// of the collation, and a collator comparison per step of the sort costs as
// much; together they were a third of a scan. Where the collator's order of
// printable ASCII is proved to be its characters' places (asciiOrder), a
// level of such names is sorted by those places alone (the first sixteen
// packed into two numbers, so that most steps compare numbers), equal ones
// in listing order: its stable order. Checking every level's neighbours
// with the collator instead cost a comparison per file. Any other level is
// sorted by the collator.
//
// Gives the items' indices in tree order in `order`; false when that is the
// order they have.
template<typename T>
bool collationOrder(const T *items, qsizetype count, std::vector<qsizetype> &order)
{
    order.resize(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        order[size_t(i)] = i;
    if (count < 2)
        return false;
    const QCollator &collator = scanCollator();
    const AsciiOrder &ascii = asciiOrder();
    const AsciiRanks &ranks = ascii.ranks;
    struct Keyed {
        std::array<quint64, 2> key;
        qsizetype index;
    };
    thread_local std::vector<Keyed> keyed RC_FAST_THREAD_LOCAL;
    keyed.resize(size_t(count));
    bool byPlaces = ascii.proven;
    for (qsizetype i = 0; i < count && byPlaces; ++i) {
        keyed[size_t(i)].index = i;
        byPlaces = asciiRankKey(items[i].name, ranks, keyed[size_t(i)].key);
    }
    if (byPlaces) {
        // Names of equal places keep their listing order: the index decides
        // last, so the order is total and needs no stable sort.
        std::sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
            if (a.key[0] != b.key[0])
                return a.key[0] < b.key[0];
            if (a.key[1] != b.key[1])
                return a.key[1] < b.key[1];
            const QString &x = items[a.index].name;
            const QString &y = items[b.index].name;
            if (x.size() > 16 || y.size() > 16) {
                if (const int c = asciiRankCompare(x, y, 16, ranks); c != 0)
                    return c < 0;
            }
            return a.index < b.index;
        });
        for (qsizetype i = 0; i < count; ++i)
            order[size_t(i)] = keyed[size_t(i)].index;
    } else {
        std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
            return collator.compare(items[a].name, items[b].name) < 0;
        });
    }
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] != qsizetype(i))
            return true;
    return false;
}

template<typename T>
void sortByCollation(QList<T> &items)
{
    std::vector<qsizetype> order;
    if (!collationOrder(items.constData(), items.size(), order))
        return;
    QList<T> out;
    out.reserve(items.size());
    for (const qsizetype i : order)
        out.append(std::move(items[i]));
    items = std::move(out);
}

// The records of `scratch` moved into a list of their own in tree order,
// each moved once; `scratch` is left empty, its room kept for the next
// level.
template<typename T>
QList<T> takeByCollation(std::vector<T> &scratch)
{
    thread_local std::vector<qsizetype> order RC_FAST_THREAD_LOCAL;
    collationOrder(scratch.data(), qsizetype(scratch.size()), order);
    const qsizetype count = qsizetype(scratch.size());
    if constexpr (QTypeInfo<T>::isRelocatable) {
        // A record that moves by its bytes (as QList moves it) is copied
        // across as bytes, and a blank record takes its place in the
        // scratch list: a move and the moved-from record's destruction
        // cost several calls per record, for every file of the tree.
        QArrayDataPointer<T> out(QTypedArrayData<T>::allocate(count));
        T *const target = out.data();
        for (qsizetype i = 0; i < count; ++i) {
            T *const source = &scratch[size_t(order[size_t(i)])];
            std::memcpy(static_cast<void *>(target + i), static_cast<const void *>(source), sizeof(T));
            new (source) T();
        }
        out.size = count;
        scratch.clear();
        return QList<T>(std::move(out));
    } else {
        QList<T> out;
        out.reserve(count);
        for (const qsizetype i : order)
            out.append(std::move(scratch[size_t(i)]));
        scratch.clear();
        return out;
    }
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

std::vector<qsizetype> nameOrder(const QStringList &names)
{
    struct Named {
        QString name;
    };
    std::vector<Named> items;
    items.reserve(size_t(names.size()));
    for (const QString &name : names)
        items.push_back({name});
    std::vector<qsizetype> order;
    collationOrder(items.data(), qsizetype(items.size()), order);
    return order;
}

QList<MediaSubfolder> takeInTreeOrder(std::vector<MediaSubfolder> &scratch)
{
    return takeByCollation(scratch);
}

QList<MediaFile> takeInTreeOrder(std::vector<MediaFile> &scratch)
{
    return takeByCollation(scratch);
}

} // namespace rc
