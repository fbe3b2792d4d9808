#pragma once

// What the stores leave of a file they could not read in full: the original
// kept beside it, and the line that says how many records were skipped.

#include "support/LogCapture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace rc::test {

// The files that a store kept aside beside `path`.
inline QStringList movedAsideFiles(const QString &path)
{
    const QFileInfo info(path);
    QStringList out;
    for (const QString &name : QDir(info.absolutePath()).entryList(QDir::Files))
        if (name.startsWith(info.fileName() + QStringLiteral(".unreadable-")))
            out.append(info.absolutePath() + u'/' + name);
    return out;
}

// What each of those files holds, in name order.
inline QList<QByteArray> keptAsideContents(const QString &path)
{
    QList<QByteArray> out;
    for (const QString &kept : movedAsideFiles(path)) {
        QFile file(kept);
        out.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return out;
}

// The lines logged for a read that skipped `count` records.
inline qsizetype skippedCountLines(const LogCapture &log, qsizetype count)
{
    return log.linesContaining(QStringLiteral("읽지 못한 기록 %1개를 건너뜀").arg(count)).size();
}

} // namespace rc::test
