#include "model/UiText.h"

#include "core/Localizable.h"

#include <QLocale>

namespace rc {
namespace {

struct Specifier {
    qsizetype at = -1;
    qsizetype length = 0;
    bool isNumber = false;
};

// The first "%lld", "%d" or "%@" at or after `from`. Read by hand: the
// window's first texts are formatted before its first frame, and a pattern
// is compiled on its first match.
Specifier nextSpecifier(QStringView format, qsizetype from)
{
    for (qsizetype at = format.indexOf(u'%', from); at >= 0; at = format.indexOf(u'%', at + 1)) {
        const QStringView rest = format.mid(at + 1);
        if (rest.startsWith(u"lld"))
            return {at, 4, true};
        if (rest.startsWith(u'd'))
            return {at, 2, true};
        if (rest.startsWith(u'@'))
            return {at, 2, false};
    }
    return {};
}

} // namespace

QString UiText::format(const QString &key, const QStringList &arguments)
{
    QString format = localized(key);
    // The count leads the text ("1 file, 4 MB"): its singular follows it,
    // whatever comes after.
    if (!arguments.isEmpty() && arguments.first() == u'1') {
        const QString singularKey = key + QStringLiteral("|one");
        const QString singular = localized(singularKey);
        if (singular != singularKey)
            format = singular;
    }
    const QLocale locale;
    QString out;
    qsizetype from = 0;
    for (const QString &argument : arguments) {
        const Specifier specifier = nextSpecifier(format, from);
        if (specifier.at < 0)
            break;
        out += QStringView(format).mid(from, specifier.at - from);
        // A count is written as the locale writes numbers ("10,000 items",
        // "10.000 Objekte"), as the sizes and dates beside it are.
        bool isNumber = false;
        const qlonglong number = specifier.isNumber ? argument.toLongLong(&isNumber) : 0;
        out += isNumber ? locale.toString(number) : argument;
        from = specifier.at + specifier.length;
    }
    out += QStringView(format).mid(from);
    return out;
}

QString UiText::text() const
{
    if (verbatim)
        return *verbatim;
    QStringList numbers;
    numbers.reserve(arguments.size());
    for (qint64 argument : arguments)
        numbers.append(QString::number(argument));
    return format(key, numbers);
}

} // namespace rc
