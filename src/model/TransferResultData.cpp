#include "model/TransferResultData.h"

#include "core/Localizable.h"
#include "core/UnicodeText.h"


namespace rc {
namespace {

using Data = TransferResultData;

Data::Status statusOf(bool cancelled, qint64 failedCount)
{
    if (cancelled)
        return Data::Status::cancelled;
    return failedCount != 0 ? Data::Status::partial : Data::Status::success;
}

UiText sourceNameOf(const QStringList &paths)
{
    if (auto name = Data::commonSourceName(paths))
        return UiText::plain(*name);
    return UiText::fromKey(QStringLiteral("transfer_result_source_generic"));
}

Data::SummaryRow row(const char *icon, Data::RowTint tint, UiText text)
{
    return {QUuid::createUuid(), QString::fromLatin1(icon), tint, std::move(text)};
}

QString parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString lastComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    if (trimmed == QLatin1String("/"))
        return {};
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

} // namespace

std::optional<QString> TransferResultData::commonSourceName(const QStringList &paths)
{
    if (paths.isEmpty())
        return std::nullopt;
    // Equivalent spellings of one folder are one folder; its name is shown
    // as the first path spells it.
    const QString parent = parentPath(paths.first());
    const QString canonicalParent = canonicalText(parent);
    for (const QString &path : paths)
        if (canonicalText(parentPath(path)) != canonicalParent)
            return std::nullopt;
    if (parent.isEmpty())
        return std::nullopt;
    const QString name = lastComponent(parent);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

UiText TransferResultData::outcomeTitle(Status status, qint64 successCount, const OutcomeTitles &titles)
{
    switch (status) {
    case Status::cancelled: return UiText::fromKey(titles.cancelled);
    case Status::partial: return UiText::fromKey(successCount > 0 ? titles.partial : titles.failed);
    case Status::success: break;
    }
    return UiText::fromKey(titles.completed);
}

TransferResultData TransferResultData::fromLibraryEmbed(const LibraryEmbedSummary &s)
{
    Data d;
    d.id = QUuid::createUuid();
    d.status = statusOf(s.wasCancelled, s.failedCount);
    d.title = outcomeTitle(d.status, s.successCount,
                           {QStringLiteral("library_embed_result_completed"), QStringLiteral("library_embed_result_partial"),
                            QStringLiteral("library_embed_result_failed"),
                            QStringLiteral("library_embed_result_cancelled")});
    if (s.deletedCount >= 1)
        d.extraRows.append(row("trash", RowTint::neutral,
                               UiText::fromKey(QStringLiteral("library_embed_result_deleted_count %lld"),
                                               {s.deletedCount})));
    if (s.failedDeletionCount >= 1)
        d.extraRows.append(row("exclamationmark.triangle", RowTint::warning,
                               UiText::fromKey(QStringLiteral("library_embed_result_delete_failed_count %lld"),
                                               {s.failedDeletionCount})));
    if (s.keptByPolicyCount >= 1)
        d.extraRows.append(row("shield", RowTint::neutral,
                               UiText::fromKey(QStringLiteral("library_embed_result_kept_by_policy_count %lld"),
                                               {s.keptByPolicyCount})));
    if (s.keptInUseCount >= 1)
        d.extraRows.append(row("link", RowTint::info,
                               UiText::fromKey(QStringLiteral("library_embed_result_kept_in_use_count %lld"),
                                               {s.keptInUseCount})));
    if (s.keptChangedCount >= 1)
        d.extraRows.append(row("exclamationmark.triangle", RowTint::warning,
                               UiText::fromKey(QStringLiteral("library_embed_result_kept_changed_count %lld"),
                                               {s.keptChangedCount})));
    if (s.keptUnknownUseCount >= 1)
        d.extraRows.append(row("exclamationmark.triangle", RowTint::warning,
                               UiText::fromKey(QStringLiteral("library_embed_result_kept_unknown_use_count %lld"),
                                               {s.keptUnknownUseCount})));

    QStringList successPaths;
    for (const LibraryEmbedSummaryItem &item : s.successItems) {
        successPaths.append(item.path);
        d.successItems.append({item.id, item.name, item.path, std::nullopt});
    }
    for (const LibraryEmbedSummaryItem &item : s.failedItems)
        d.failedItems.append({item.id, item.name, item.path, item.error});
    for (const LibraryEmbedSummaryItem &item : s.undoneItems)
        d.cancelledItems.append({item.id, item.name, item.path, std::nullopt});

    d.sourceName = sourceNameOf(successPaths);
    d.sourceIcon = DestinationIcon::folder(FolderTint::purple);
    d.destinationIcon = DestinationIcon::libraryFile(s.libraryURL);
    d.destinationName = s.libraryDisplayName;
    d.destinationURL = s.libraryURL;
    d.totalBytes = s.totalBytes;
    d.successCount = s.successCount;
    d.failedCount = s.failedCount;
    d.reanalysis = Reanalysis::library(s.libraryURL);
    return d;
}

TransferResultData TransferResultData::fromPage3External(const ExternalCopySummary &s)
{
    Data d;
    d.id = QUuid::createUuid();
    d.status = statusOf(s.wasCancelled, s.failedCount + s.relinkFailures.size());
    const QString base = s.mode == TransferMode::move ? QStringLiteral("page3_external_result_title")
                                                      : QStringLiteral("page3_external_result_title_copy");
    d.title = outcomeTitle(d.status, s.successCount,
                           {base, base + QStringLiteral("_partial"), base + QStringLiteral("_failed"),
                            QStringLiteral("page3_external_cancelled")});

    if (s.relinkedSymlinkCount >= 1)
        d.extraRows.append(row("link", RowTint::info,
                               UiText::fromKey(QStringLiteral("page3_external_result_relinked %lld %lld"),
                                               {s.relinkedSymlinkCount, s.affectedLibraryCount})));

    QStringList oldPaths;
    for (const ExternalTransferResult &r : s.results) {
        oldPaths.append(r.oldPath);
        if (r.success)
            d.successItems.append({r.id, r.fileName, r.newPath.value_or(r.oldPath), std::nullopt});
        else
            d.failedItems.append({r.id, r.fileName, r.oldPath, r.error});
    }
    for (const ExternalTransferItem &item : s.undoneItems)
        d.cancelledItems.append({item.id, item.source.name, item.source.url, std::nullopt});

    // A link left behind is a failure of the run even though its file moved:
    // the library it belongs to no longer reaches the file through it.
    if (!s.relinkFailures.isEmpty())
        d.extraRows.append(row("exclamationmark.triangle", RowTint::warning,
                               UiText::fromKey(QStringLiteral("page3_external_result_relink_failed %lld"),
                                               {qint64(s.relinkFailures.size())})));
    for (const ExternalRelinkFailure &f : s.relinkFailures)
        d.failedItems.append({QUuid::createUuid(), lastComponent(f.libraryPath) + QStringLiteral(" — ") +
                                                       lastComponent(f.linkPath),
                              f.linkPath,
                              f.changedMeanwhile ? localized(QStringLiteral("page3_external_result_link_changed"))
                                                 : QStringLiteral("→ ") + f.newTarget});

    d.sourceName = sourceNameOf(oldPaths);
    d.sourceIcon = DestinationIcon::folder(FolderTint::indigo);
    d.destinationIcon = DestinationIcon::folder(FolderTint::indigo);
    d.destinationName = s.destinationName;
    d.destinationURL = s.destinationURL;
    d.totalBytes = s.totalBytes;
    d.successCount = s.successCount;
    d.failedCount = s.failedCount;
    d.reanalysis = Reanalysis::none();
    return d;
}

} // namespace rc
