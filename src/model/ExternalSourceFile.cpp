#include "model/ExternalSourceFile.h"

#include "core/StandardizedPath.h"
#include "model/FileSizeFormat.h"

#include <QFileInfo>

namespace rc {

std::optional<ExternalSourceFile> ExternalSourceFile::fromMediaFile(const FCPMediaFile &file)
{
    if (!file.isSymlink || !file.symlinkTarget || file.symlinkTarget->isEmpty())
        return std::nullopt;
    const QString &target = *file.symlinkTarget;
    const QString path =
        target.startsWith(u'/') ? target : standardizedPath(QFileInfo(file.url).path() + u'/' + target);
    const QFileInfo info(path);
    if (!info.exists())
        return std::nullopt;

    ExternalSourceFile source;
    source.id = file.id;
    source.url = path;
    source.name = info.fileName();
    source.sizeBytes = info.size();
    source.sizeString = formatFileSize(source.sizeBytes, NoSizeText::emptyBelowOne);
    return source;
}

size_t qHash(const ExternalSourceFile &file, size_t seed) noexcept
{
    return qHashMulti(seed, file.id, file.url, file.name, file.sizeBytes, file.sizeString, file.bookmark.has_value(),
                      file.bookmark.value_or(QByteArray()));
}

} // namespace rc
