#include "model/UiText.h"

#include "core/Localizable.h"

namespace rc {

QString UiText::text() const
{
    if (verbatim)
        return *verbatim;
    QString out = localized(key);
    // A count of one takes the catalog's singular form, kept under the key
    // with "|one" appended, where the language has one.
    if (arguments.size() == 1 && arguments.first() == 1) {
        const QString singularKey = key + QStringLiteral("|one");
        const QString singular = localized(singularKey);
        if (singular != singularKey)
            out = singular;
    }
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
