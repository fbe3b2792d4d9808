#include "platform/SharedText.h"

namespace rc {

QString sharedTail(const QString &text, qsizetype from)
{
    Q_ASSERT(from >= 0 && from <= text.size());
    QString::DataPointer shared = text.data_ptr(); // takes a reference to the buffer
    if (!shared.isMutable() || from == text.size())
        return text.sliced(from);
    shared.ptr += from;
    shared.size -= from;
    return QString(std::move(shared));
}

} // namespace rc
