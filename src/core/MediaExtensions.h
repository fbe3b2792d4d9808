#pragma once

#include <QSet>
#include <QString>

namespace rc {

// The fixed extension sets that decide whether a file is media, and of which
// kind. Members are lower-case, without the dot; callers lower-case first.
// Built once on first use, then read-only from any thread.
const QSet<QString> &videoExtensions();
const QSet<QString> &audioExtensions();
const QSet<QString> &imageExtensions();
const QSet<QString> &mediaExtensions(); // the union of the three

} // namespace rc
