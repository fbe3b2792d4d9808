#include "preview/PreviewFile.h"

#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cerrno>

namespace rc {

PreviewFile PreviewFile::open(const QString &path)
{
    PreviewFile preview;
    auto opened = platform::RegularFile::open(path);
    if (opened) {
        preview.state = State::opened;
        preview.file = std::make_shared<platform::RegularFile>(std::move(*opened));
        return preview;
    }
    const int code = opened.error().code;
    const bool gone = code == ENOENT || code == ENOTDIR || code == EISDIR || code == ELOOP;
    preview.state = gone ? State::missing : State::unreadable;
    return preview;
}

QImage PreviewFile::readImage(const platform::RegularFile &file, const QString &name)
{
    QFile device;
    if (!device.open(file.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {};
    QImageReader reader(&device, QFileInfo(name).suffix().toLower().toLatin1());
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace rc
