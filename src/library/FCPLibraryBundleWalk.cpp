#include "library/FCPLibraryAnalyzer.h"

#include "core/PathComponents.h"
#include "library/BundleWalkTally.h"
#include "library/FCPLibraryFacts.h"
#include "library/FCPLibraryLinks.h"
#include "library/FolderSize.h"
#include "library/LibraryBundleLayout.h"
#include "library/RecordOrder.h"
#include "platform/DirectoryWalker.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>
#include <string_view>

namespace rc::FCPLibraryAnalyzer {
namespace {

using platform::DirEntry;
using platform::WalkAction;

// Second components whose files are caches, never media to list.
constexpr std::array<QStringView, 4> kCacheFolderNames = {bundle::kTranscodedMedia, bundle::kRenderFiles,
                                                         bundle::kAnalysisFiles, bundle::kProxyMedia};
// A link whose stored destination names one of these points at generated
// media, not at an original: it is counted but not listed. Searched in the
// destination's bytes: the markers are ASCII, so a byte match is a match of
// the decoded text.
constexpr std::array<std::string_view, 4> kGeneratedMediaMarkers = {"Final Cut Proxy Media", "Final Cut Optimized Media",
                                                                   "Proxy Media", "Transcoded Media"};

template<std::size_t N>
bool isOneOf(QStringView text, const std::array<QStringView, N> &names)
{
    return std::any_of(names.begin(), names.end(), [&](QStringView name) { return text == name; });
}

// The text after the last dot of a name; empty without one. A leading dot
// alone is not an extension.
QStringView extensionOf(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? QStringView() : name.mid(dot + 1);
}

std::optional<QDateTime> dateFromMs(const std::optional<qint64> &ms)
{
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}

std::optional<QDateTime> validDate(const QDateTime &date)
{
    return date.isValid() ? std::optional<QDateTime>(date.toUTC()) : std::nullopt;
}

struct Walk {
    using CacheBytes = BundleWalkTally::CacheBytes;

    const QString base;
    const bool resolveSymlinkSizes;
    BundleWalkTally tally;
    BundleWalkResult result;
    QSet<QString> projectKeys;

    // The item's place in the bundle: its first component names the bundle
    // entry it lies under, its level is top, second or deep.
    struct Place {
        QStringView relative;
        QStringView first;
        QStringView second;
        int slashes = 0; // 0: top, 1: second, 2: deep (two or more)
        qsizetype secondEnd = 0;
    };

    static Place placeOf(QStringView relative)
    {
        Place place;
        place.relative = relative;
        const qsizetype firstSlash = relative.indexOf(u'/');
        if (firstSlash < 0) {
            place.first = relative;
            return place;
        }
        place.first = relative.left(firstSlash);
        const qsizetype secondSlash = relative.indexOf(u'/', firstSlash + 1);
        place.slashes = secondSlash < 0 ? 1 : 2;
        place.secondEnd = secondSlash < 0 ? relative.size() : secondSlash;
        place.second = relative.mid(firstSlash + 1, place.secondEnd - firstSlash - 1);
        return place;
    }

    WalkAction visit(const DirEntry &entry)
    {
        if (entry.path.size() <= base.size() + 1)
            return WalkAction::proceed;
        const Place place = placeOf(QStringView(entry.path).mid(base.size() + 1));
        // The walker never follows a link: a link to a folder is a link here,
        // with its own size, and nothing below it is visited.
        if (!entry.isDirectory()) {
            result.stats.totalSizeBytes += bytesOnDisk(entry);
            visitFile(entry, place);
            return WalkAction::proceed;
        }
        if (place.slashes == 1 && tally.entryFor(place.first).isEvent
            && !bundle::isEventMediaOrCacheFolder(place.second) && extensionOf(place.second) != u"fcpevent") {
            QString key;
            key.reserve(place.first.size() + 1 + place.second.size());
            key.append(place.first).append(u'/').append(place.second);
            if (!projectKeys.contains(key)) {
                projectKeys.insert(key);
                ++result.stats.projectCount;
            }
        }
        return WalkAction::proceed;
    }

    void addCacheBytes(BundleWalkTally::Entry &event, const DirEntry &entry, const Place &place)
    {
        const qint64 size = entry.size;
        if (place.second == bundle::kOriginalMedia) {
            tally.addBytes(event, CacheBytes::originalMedia, size);
        } else if (place.second == bundle::kRenderFiles) {
            tally.addBytes(event, CacheBytes::renderFiles, size);
        } else if (place.second == bundle::kTranscodedMedia) {
            // Only the "Proxy Media" folder directly in "Transcoded Media"
            // holds proxies: that is the folder the proxy deletion empties
            // and the optimized-media deletion leaves in place. An entry of
            // that name that is no folder is left by both, so it is neither.
            const QStringView below = place.relative.mid(place.secondEnd);
            if (below == u"/Proxy Media")
                return;
            tally.addBytes(event, below.startsWith(u"/Proxy Media/") ? CacheBytes::proxyMedia : CacheBytes::transcodedMedia,
                           size);
        } else if (place.second == bundle::kProxyMedia) {
            tally.addBytes(event, CacheBytes::proxyMedia, size);
        } else if (place.second == bundle::kAnalysisFiles) {
            tally.addBytes(event, CacheBytes::analysisFiles, size);
        }
    }

    void visitFile(const DirEntry &entry, const Place &place)
    {
        if (place.slashes < 2)
            return; // files directly in the bundle or in an event are never media
        BundleWalkTally::Entry &top = tally.entryFor(place.first);
        if (top.isEvent)
            addCacheBytes(top, entry, place);
        if (isOneOf(place.second, kCacheFolderNames))
            return;
        const std::optional<int> slot = tally.mediaSlot(extensionOf(entry.name));
        if (!slot)
            return;
        tally.countMedia(top, *slot);
        if (entry.isSymlink())
            addLink(entry, tally.kindOf(*slot));
        else
            addOriginal(entry, tally.kindOf(*slot));
    }

    void addLink(const DirEntry &entry, MediaKind kind)
    {
        const std::string_view destination = entry.linkDestination;
        if (std::any_of(kGeneratedMediaMarkers.begin(), kGeneratedMediaMarkers.end(),
                        [&](std::string_view marker) { return destination.find(marker) != std::string_view::npos; }))
            return;
        const std::optional<QString> target =
            destination.empty() ? std::nullopt
                                : std::optional<QString>(QString::fromUtf8(destination.data(),
                                                                           qsizetype(destination.size())));
        std::optional<qint64> size;
        std::optional<QDateTime> modified;
        std::optional<QDateTime> created;
        if (resolveSymlinkSizes) {
            const QString resolved = QFileInfo(entry.path).canonicalFilePath();
            if (!resolved.isEmpty()) {
                const QFileInfo destinationInfo(resolved);
                if (destinationInfo.isFile())
                    size = destinationInfo.size();
                modified = validDate(destinationInfo.lastModified());
                created = validDate(destinationInfo.birthTime());
            }
        }
        result.symbolicLinkFiles.append(makeLinkRecord(entry.path, entry.name, kind, target, size, modified, created));
    }

    void addOriginal(const DirEntry &entry, MediaKind kind)
    {
        qint64 size = entry.size;
        std::optional<QDateTime> modified = dateFromMs(entry.modifiedMs);
        std::optional<QDateTime> created = dateFromMs(entry.createdMs);
        if (size < 1 || !modified) {
            // A second look, for file systems that report an empty size or
            // no date on the first read; it only fills what is missing.
            const QFileInfo again(entry.path);
            if (again.exists() && !again.isSymLink()) {
                if (size < 1 && again.size() >= 1)
                    size = again.size();
                if (!modified)
                    modified = validDate(again.lastModified());
                if (!created)
                    created = validDate(again.birthTime());
            }
        }
        result.originalFiles.append(makeOriginalRecord(entry.path, entry.name, size, kind, modified, created));
    }

    // Originals that are in fact small links left behind by a relocation move
    // to the link list; the total loses their former size, the media and
    // original-media figures keep them.
    void reclassifySmallLinks()
    {
        if (std::none_of(result.originalFiles.cbegin(), result.originalFiles.cend(), isSmallLinkCandidate))
            return; // the common case: no original is small enough to be one
        QList<FCPMediaFile> kept;
        kept.reserve(result.originalFiles.size());
        QList<FCPMediaFile> rewritten;
        for (FCPMediaFile &original : result.originalFiles) {
            if (!passesSmallLinkTest(original)) {
                kept.append(std::move(original));
                continue;
            }
            rewritten.append(rewrittenAsLink(original));
            result.reclassifiedStaleIdentities.append(FileIdentity{original.name, original.sizeBytes});
            result.stats.totalSizeBytes -= original.sizeBytes;
        }
        result.originalFiles = std::move(kept);
        result.symbolicLinkFiles.append(rewritten);
    }
};

} // namespace

BundleWalkResult walkBundle(const QString &bundlePath, bool resolveSymlinkSizes)
{
    Walk walk{withoutTrailingSlashes(bundlePath), resolveSymlinkSizes, BundleWalkTally(eventFolderNames(bundlePath))};
    walk.result.originalFiles.reserve(64);
    walk.result.symbolicLinkFiles.reserve(256);

    // The folder size's walk, so that the bundle's figures and the folder
    // sizes of the same bundle agree to the byte: a library inside this one
    // is walked as part of it.
    const bool walked =
        platform::walkDirectory(walk.base, measuringWalk(), [&walk](const DirEntry &entry) { return walk.visit(entry); });
    if (!walked)
        return {};

    walk.tally.writeInto(walk.result);
    walk.reclassifySmallLinks();
    sortByName(walk.result.originalFiles);
    sortByName(walk.result.symbolicLinkFiles);
    return std::move(walk.result);
}

} // namespace rc::FCPLibraryAnalyzer
