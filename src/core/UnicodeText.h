#pragma once

#include <QString>

namespace rc {

// The one rule by which names and paths compare as Unicode texts: canonically
// equivalent texts are equal. A name typed on a Mac (NFD from HFS+) and the
// same name typed here (NFC) must match, so both sides go through NFC before
// they are compared, hashed or sorted. Order is by Unicode scalar values of
// the normalized texts.
QString canonicalText(const QString &text);
bool canonicallyEqual(const QString &a, const QString &b);
bool canonicallyLess(const QString &a, const QString &b);

} // namespace rc
