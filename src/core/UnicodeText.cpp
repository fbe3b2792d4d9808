#include "core/UnicodeText.h"

namespace rc {

QString canonicalText(const QString &text)
{
    // Pure ASCII is already normalized; skip the copy on the hot path.
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return text.normalized(QString::NormalizationForm_C);
    return text;
}

bool canonicallyEqual(const QString &a, const QString &b)
{
    return a == b || canonicalText(a) == canonicalText(b);
}

bool canonicallyLess(const QString &a, const QString &b)
{
    // UTF-16 order differs from scalar order only for surrogates versus
    // U+E000..U+FFFF; compare as UCS-4 to get scalar order.
    const QList<uint> x = canonicalText(a).toUcs4();
    const QList<uint> y = canonicalText(b).toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

} // namespace rc
