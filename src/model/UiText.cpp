#include "model/UiText.h"

#include "core/Localizable.h"

namespace rc {

QString UiText::text() const
{
    if (verbatim)
        return *verbatim;
    QString out = localized(key);
    // One argument per "%lld", in order, as a printf-style format takes them;
    // a catalog text with fewer specifiers simply leaves the rest unused.
    qsizetype from = 0;
    for (qint64 argument : arguments) {
        const qsizetype at = out.indexOf(QLatin1String("%lld"), from);
        if (at < 0)
            break;
        const QString number = QString::number(argument);
        out.replace(at, 4, number);
        from = at + number.size();
    }
    return out;
}

} // namespace rc
