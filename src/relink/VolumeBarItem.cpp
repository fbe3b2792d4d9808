#include "relink/VolumeBarItem.h"

namespace rc {

QString VolumeDistributionItem::id() const
{
    switch (kind) {
    case Kind::libraryInternal:
        return QStringLiteral("__libraryInternal__");
    case Kind::unknown:
        return QStringLiteral("__unknown__");
    case Kind::volume:
        break;
    }
    return QStringLiteral("vol:") + label;
}

} // namespace rc
