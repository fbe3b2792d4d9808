#pragma once

#include <QString>

#include <array>

namespace rc {

// The end of `text` from character `from` on, as a string that shares
// `text`'s characters instead of copying them. A scanned file keeps its name
// and its path below the folder, both ends of its absolute path: sharing
// them keeps one buffer per file where there were three (a tree of half a
// million files holds about 170 bytes less per file). The tail keeps the
// text's terminating null, so it is an ordinary string in every use; a
// change to either string detaches it as a copy's change does. Text without
// a shared buffer (a literal, raw data) gives a copy.
// Inline: the walker and the scans call it for nearly every entry.
inline QString sharedTail(const QString &text, qsizetype from)
{
    Q_ASSERT(from >= 0 && from <= text.size());
    QString::DataPointer shared = text.data_ptr(); // takes a reference to the buffer
    if (!shared.isMutable() || from == text.size())
        return text.sliced(from);
    shared.ptr += from;
    shared.size -= from;
    return QString(std::move(shared));
}

// A copy of `text` that shares one buffer with the copies made just before
// it on this thread: the texts of a decoded store (a library's 100,000 paths
// and link targets) were an allocation each, and the pool's threads decoding
// side by side queued on the allocator's few arenas for them. Each copy
// ends in a null of its own, so it is an ordinary string in every use; a
// buffer is freed once the last copy in it is gone (and the thread has moved
// on to another), so a copy kept long after its neighbours keeps their
// buffer (256 KiB) alive: for texts that live and go together, as a
// decoded store's do. Long texts get a buffer of their own.
QString packedText(QStringView text);

// `text` as the end of `path` where it is one (just after a slash when
// `afterSlash`, for a name), sharing the path's buffer; a packed copy
// otherwise. A decoded record's name and path below its folder are, as a
// scan made them, ends of its path.
QString endOfPathOrPacked(const QString &path, const QString &text, bool afterSlash);

// Empties `record` for the next read but keeps the buffers of the given
// texts where the record holds them alone: a decoder's scratch record reads
// each text into the room the last one left (a shared buffer would be
// replaced on the next read anyway).
template<typename Record, typename... Texts>
void clearKeepingTextBuffers(Record &record, Texts... texts)
{
    const auto keep = [&record](QString Record::*text) {
        QString kept = std::move(record.*text);
        return kept.isDetached() ? kept : QString();
    };
    std::array<QString, sizeof...(Texts)> kept{keep(texts)...};
    record = Record{};
    size_t i = 0;
    ((record.*texts = std::move(kept[i++])), ...);
}

} // namespace rc
