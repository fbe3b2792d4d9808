#include "bootstrap/StartupBootstrapManager.h"

#include <QVariant>

namespace rc {
namespace {

// A stored value read the way a Boolean preference is read: Booleans and
// numbers as they are, a text by its first character ("YES", "true", "1").
bool storedBoolean(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return false;
        const QChar first = text.at(0).toLower();
        return first == QLatin1Char('y') || first == QLatin1Char('t') || (first >= QLatin1Char('1') && first <= QLatin1Char('9'));
    }
    default:
        return value.toDouble() != 0;
    }
}

} // namespace

bool parallelBootstrapEnabled(const std::optional<QString> &environmentValue,
                              const std::optional<QVariant> &storedValue)
{
    if (environmentValue) {
        const QString value = environmentValue->trimmed().toLower();
        return value != QLatin1String("0") && value != QLatin1String("false") && value != QLatin1String("off");
    }
    if (storedValue)
        return storedBoolean(*storedValue);
    return true;
}

} // namespace rc
