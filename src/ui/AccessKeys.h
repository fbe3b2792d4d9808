#pragma once

#include <QChar>
#include <QSet>
#include <QString>

namespace rc {

// The access keys of a menu or a row of controls: each text gets one letter
// that none of its neighbours has, marked with '&' as Qt draws it (the letter
// underlined, Alt and the letter choosing it). The letter is the preferred
// one when the text has it and it is free, else the first free letter or
// digit of the text, else, for a text without a free Latin letter (Korean,
// for one), a free Latin letter in parentheses at its end (before a closing
// ellipsis), "파일(&F)", "추가(&A)…", as Korean and Japanese menus write it.
// A '&' of the text itself stays a '&'.
class AccessKeys
{
public:
    QString mark(const QString &text, QChar preferred = {});

private:
    QSet<QChar> m_taken;
};

} // namespace rc
