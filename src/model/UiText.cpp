#include "model/UiText.h"

#include "core/Localizable.h"

#include <QLocale>
#include <QRegularExpression>

namespace rc {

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
    static const QRegularExpression specifier(QStringLiteral("%lld|%d|%@"));
    const QLocale locale;
    QString out;
    qsizetype from = 0;
    for (const QString &argument : arguments) {
        const QRegularExpressionMatch match = specifier.match(format, from);
        if (!match.hasMatch())
            break;
        out += QStringView(format).mid(from, match.capturedStart() - from);
        // A count is written as the locale writes numbers ("10,000 items",
        // "10.000 Objekte"), as the sizes and dates beside it are.
        bool isNumber = false;
        const qlonglong number = match.capturedView() != u"%@" ? argument.toLongLong(&isNumber) : 0;
        out += isNumber ? locale.toString(number) : argument;
        from = match.capturedEnd();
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
