#pragma once

#include "library/FCPLibraryAnalysisResult.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <array>
#include <utility>
#include <optional>
#include <vector>

namespace rc::FCPLibraryAnalyzer {

// The running figures of a bundle walk that are kept per top-level entry:
// the media counts by format and the cache bytes of events. They are kept
// here, keyed once per entry and per extension, and written into the walk's
// dictionaries at the end, so that the common item (a file in the same
// folder as the one before, with an extension seen before) costs no hash
// lookup and no allocation. The sums are the same as counting into the
// dictionaries item by item.
class BundleWalkTally
{
public:
    // The per-event byte figures, in SinglePassStats' order.
    enum class CacheBytes { originalMedia, renderFiles, transcodedMedia, proxyMedia, analysisFiles };

    struct Entry {
        bool isEvent = false;
        std::array<qint64, 5> bytes{};
        std::array<bool, 5> touched{}; // an event's dictionary entry exists once something was added
        std::vector<qint64> countsBySlot;
    };

    explicit BundleWalkTally(QSet<QString> eventNames) : m_eventNames(std::move(eventNames)) {}

    // The figures of the top-level entry named `first`.
    Entry &entryFor(QStringView first);

    // The slot of an extension (as written in the name); nothing when files
    // with it are no media.
    std::optional<int> mediaSlot(QStringView extension);
    MediaKind kindOf(int slot) const { return m_slots[size_t(slot)].kind; }

    void countMedia(Entry &entry, int slot);
    void addBytes(Entry &entry, CacheBytes kind, qint64 bytes);

    // The counts and bytes into the result's media summaries and per-event
    // dictionaries, and the library-wide totals.
    void writeInto(BundleWalkResult &result) const;

private:
    struct Slot {
        QString extension;
        MediaKind kind;
        QString formatKey; // upper-cased
    };

    const QSet<QString> m_eventNames;
    QHash<QString, Entry> m_entries;
    QString m_lastName;
    Entry *m_last = nullptr; // into m_entries: valid until the next insertion, after which it is looked up anew
    std::vector<Slot> m_slots;
    QHash<QString, int> m_slotOf; // by extension as written; -1: no media
    // The last few extensions looked up, so that a folder of .mov, .wav and
    // .jpg files needs neither a hash nor a string of its own per file.
    std::array<std::pair<QString, int>, 4> m_recent{};
    size_t m_nextRecent = 0;
};

} // namespace rc::FCPLibraryAnalyzer
