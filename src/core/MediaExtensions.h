#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

namespace rc {

// The fixed extension sets that decide whether a file is media, and of which
// kind. Members are lower-case, without the dot; callers lower-case first.
// Built once on first use, then read-only from any thread.
const QSet<QString> &videoExtensions();
const QSet<QString> &audioExtensions();
const QSet<QString> &imageExtensions();
const QSet<QString> &mediaExtensions(); // the union of the three

// The lower-cased extension of a path's (or a name's) last component, without
// the dot; "" for none. A leading dot alone, as in ".profile", is no extension.
QString lowerCaseExtension(QStringView path);

} // namespace rc
