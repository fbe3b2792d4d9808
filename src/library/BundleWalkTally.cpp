#include "library/BundleWalkTally.h"

namespace rc::FCPLibraryAnalyzer {
namespace {

void addCount(FCPMediaInfo &info, MediaKind kind, const QString &formatKey, qint64 count)
{
    switch (kind) {
    case MediaKind::video:
        info.videoCount += count;
        info.videoFormats[formatKey] += count;
        break;
    case MediaKind::audio:
        info.audioCount += count;
        info.audioFormats[formatKey] += count;
        break;
    case MediaKind::image:
        info.imageCount += count;
        info.imageFormats[formatKey] += count;
        break;
    }
}

} // namespace

BundleWalkTally::Entry &BundleWalkTally::entryFor(QStringView first)
{
    if (m_last && first == m_lastName)
        return *m_last;
    m_lastName = first.toString();
    auto found = m_entries.find(m_lastName);
    if (found == m_entries.end()) {
        Entry entry;
        entry.isEvent = m_eventNames.contains(m_lastName);
        found = m_entries.insert(m_lastName, entry);
    }
    m_last = &found.value();
    return *m_last;
}

std::optional<int> BundleWalkTally::mediaSlot(QStringView extension)
{
    int slot = -2;
    for (const auto &[known, knownSlot] : m_recent)
        if (!known.isNull() && extension == known) {
            slot = knownSlot;
            break;
        }
    if (slot == -2) {
        const QString text = extension.toString();
        const auto found = m_slotOf.constFind(text);
        if (found != m_slotOf.cend()) {
            slot = found.value();
        } else if (const std::optional<MediaKind> kind = mediaKindForExtension(text)) {
            slot = int(m_slots.size());
            m_slots.push_back(Slot{text, *kind, text.toUpper()});
            m_slotOf.insert(text, slot);
        } else {
            slot = -1;
            m_slotOf.insert(text, slot);
        }
        m_recent[m_nextRecent] = {text, slot};
        m_nextRecent = (m_nextRecent + 1) % m_recent.size();
    }
    return slot < 0 ? std::nullopt : std::optional<int>(slot);
}

void BundleWalkTally::countMedia(Entry &entry, int slot)
{
    if (entry.countsBySlot.size() <= size_t(slot))
        entry.countsBySlot.resize(size_t(slot) + 1);
    ++entry.countsBySlot[size_t(slot)];
}

void BundleWalkTally::addBytes(Entry &entry, CacheBytes kind, qint64 bytes)
{
    entry.bytes[size_t(kind)] += bytes;
    entry.touched[size_t(kind)] = true;
}

void BundleWalkTally::writeInto(BundleWalkResult &result) const
{
    SinglePassStats &stats = result.stats;
    const std::array<QHash<QString, qint64> *, 5> dictionaries = {
        &stats.eventOriginalMediaSizes, &stats.eventRenderFilesBytes, &stats.eventTranscodedMediaBytes,
        &stats.eventProxyMediaBytes, &stats.eventAnalysisFilesBytes};
    const std::array<qint64 *, 5> totals = {&stats.originalMediaSizeBytes, &stats.renderFilesSizeBytes,
                                            &stats.transcodedMediaSizeBytes, &stats.proxyMediaSizeBytes,
                                            &stats.analysisFilesSizeBytes};
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        const Entry &entry = it.value();
        for (size_t kind = 0; kind < dictionaries.size(); ++kind) {
            if (!entry.touched[kind])
                continue;
            (*dictionaries[kind])[it.key()] += entry.bytes[kind];
            *totals[kind] += entry.bytes[kind];
        }
        FCPMediaInfo *summary = nullptr;
        for (size_t slot = 0; slot < entry.countsBySlot.size(); ++slot) {
            const qint64 count = entry.countsBySlot[slot];
            if (count == 0)
                continue;
            if (!summary)
                summary = &result.eventMediaInfo[it.key()];
            addCount(*summary, m_slots[slot].kind, m_slots[slot].formatKey, count);
            addCount(result.mediaInfo, m_slots[slot].kind, m_slots[slot].formatKey, count);
        }
    }
}

} // namespace rc::FCPLibraryAnalyzer
