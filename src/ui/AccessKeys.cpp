#include "ui/AccessKeys.h"

namespace rc {
namespace {

bool isLatinLetterOrDigit(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

QString AccessKeys::mark(const QString &text, QChar preferred)
{
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&&"));
    const auto take = [this](QChar c) { m_taken.insert(c.toUpper()); };
    const auto isFree = [this](QChar c) { return isLatinLetterOrDigit(c) && !m_taken.contains(c.toUpper()); };

    qsizetype at = -1;
    if (!preferred.isNull() && isFree(preferred)) {
        // In the text's own case: the 'x' of "Exit" for a preferred 'X'.
        for (qsizetype i = 0; i < escaped.size() && at < 0; ++i)
            if (escaped.at(i).toUpper() == preferred.toUpper())
                at = i;
    }
    for (qsizetype i = 0; i < escaped.size() && at < 0; ++i)
        if (isFree(escaped.at(i)))
            at = i;
    if (at >= 0) {
        take(escaped.at(at));
        return escaped.insert(at, u'&');
    }
    // No free letter of its own: one of the alphabet, the preferred first.
    QChar letter = !preferred.isNull() && isFree(preferred) ? preferred.toUpper() : QChar();
    for (char16_t c = u'A'; c <= u'Z' && letter.isNull(); ++c)
        if (isFree(QChar(c)))
            letter = QChar(c);
    if (letter.isNull())
        return escaped;
    take(letter);
    // Before a closing ellipsis: "추가(&A)…".
    qsizetype end = escaped.size();
    if (escaped.endsWith(u'…'))
        end -= 1;
    else if (escaped.endsWith(QLatin1String("...")))
        end -= 3;
    return escaped.insert(end, QStringLiteral("(&") + letter + u')');
}

} // namespace rc
