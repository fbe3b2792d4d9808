#pragma once

#include "platform/FileManagerActions.h"

#include <QList>
#include <QStringList>

namespace rc::test {

// What reached the file manager, instead of the desktop.
class RecordingFileManager final : public platform::FileManagerActions
{
public:
    QList<QStringList> revealed;
    QStringList opened;
    void reveal(const QStringList &paths) override { revealed.append(paths); }
    bool open(const QString &path) override
    {
        opened.append(path);
        return true;
    }
};

} // namespace rc::test
