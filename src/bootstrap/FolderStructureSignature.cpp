#include "bootstrap/FolderStructureSignature.h"

#include "bootstrap/StartupRestoreServices.h"

#include <QCryptographicHash>

#include <algorithm>
#include <charconv>

namespace rc {

QString shortestDoubleText(double value)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc())
        return QString::number(value, 'g', 17);
    QString text = QString::fromLatin1(buffer, end - buffer);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('n')) && !text.contains(QLatin1Char('i')))
        text += QStringLiteral(".0");
    return text;
}

QString folderStructureSignatureOf(QList<FolderSignatureEntry> entries)
{
    // By the paths' code units, not by locale; equal paths keep list order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const FolderSignatureEntry &a, const FolderSignatureEntry &b) { return a.path < b.path; });
    QStringList parts;
    parts.reserve(entries.size());
    for (const FolderSignatureEntry &entry : entries)
        parts.append(entry.path + QLatin1Char('|') + shortestDoubleText(entry.scanTime) + QLatin1Char('|')
                     + QString::number(entry.itemCount));
    const QByteArray digest =
        QCryptographicHash::hash(parts.join(QLatin1Char(';')).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex());
}

QList<FolderSignatureEntry> folderSignatureEntries(StartupRestoreServices &services)
{
    QList<FolderSignatureEntry> entries;
    const QList<MediaFolder> folders = services.mediaFolders();
    for (const MediaFolder &folder : folders) {
        std::optional<QString> path = folder.resolvedURL;
        if (!path)
            path = folder.lastKnownPath;
        if (!path)
            continue;
        if (!services.structuresLoadedFromDisk())
            services.loadStructuresSynchronously();
        const auto stamp = services.structureStamp(folder.id);
        FolderSignatureEntry entry{*path, 0, 0};
        if (stamp && stamp->lastScanDate.isValid())
            entry.scanTime = double(stamp->lastScanDate.toMSecsSinceEpoch()) / 1000.0;
        if (stamp && stamp->rootItemCount)
            entry.itemCount = *stamp->rootItemCount;
        entries.append(std::move(entry));
    }
    return entries;
}

QCoro::Task<QString> folderStructureSignature(StartupRestoreServices &services)
{
    co_return folderStructureSignatureOf(folderSignatureEntries(services));
}

} // namespace rc
