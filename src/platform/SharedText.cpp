#include "platform/SharedText.h"

#include <algorithm>

namespace rc {

QString packedText(QStringView text)
{
    // 256 KiB a buffer, past the size the allocator maps on its own: a
    // buffer is then a mapping of its own, made without growing an arena's
    // heap (a system call per page of growth, under the arena's lock) and
    // given back whole once its last text is gone. The part a thread has not
    // yet filled is never touched, so it costs no memory.
    constexpr qsizetype kBlock = 128 * 1024;
    const qsizetype need = text.size() + 1;
    if (text.isEmpty() || need > 4096)
        return text.toString();
    thread_local QString block;
    thread_local qsizetype used = 0;
    if (block.isNull() || used + need > block.size() + 1) {
        block = QString(kBlock, Qt::Uninitialized);
        used = 0;
    }
    QString::DataPointer shared = block.data_ptr(); // takes a reference to the buffer
    // Characters past `used` belong to no string yet: written in place,
    // without detaching the ones before them.
    char16_t *const at = shared.data() + used;
    std::copy(text.utf16(), text.utf16() + text.size(), at);
    at[text.size()] = u'\0';
    shared.ptr = at;
    shared.size = text.size();
    used += need;
    return QString(std::move(shared));
}

QString endOfPathOrPacked(const QString &path, const QString &text, bool afterSlash)
{
    const qsizetype from = path.size() - text.size();
    const bool isEnd = !text.isEmpty() && from >= (afterSlash ? 1 : 0)
                       && (!afterSlash || path.at(from - 1) == u'/') && QStringView(path).sliced(from) == text;
    return isEnd ? sharedTail(path, from) : packedText(text);
}

} // namespace rc
