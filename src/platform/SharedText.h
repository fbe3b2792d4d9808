#pragma once

#include <QString>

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

} // namespace rc
