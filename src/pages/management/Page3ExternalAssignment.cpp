// The external destinations, the links assigned to them, and the tab gate.
#include "pages/management/Page3ExternalAssignment.h"

#include "core/Localizable.h"
#include "core/Log.h"
#include "core/PublishedField.h"
#include "core/StandardizedPath.h"
#include "fileops/DestinationRefusal.h"
#include "pages/management/Page3Assignment.h"
#include "pages/management/Page3DestinationFolders.h"
#include "pages/management/Page3Library.h"
#include "pages/management/Page3TransferActivity.h"
#include "platform/BookmarkData.h"

#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace rc {
namespace {

// The sources of one drop, in the drop's order: off the main thread, since
// each asks the disk whether the link's target is there and how large it is.
QList<std::optional<ExternalSourceFile>> sourcesOf(const QList<std::optional<FCPMediaFile>> &files)
{
    QList<std::optional<ExternalSourceFile>> sources;
    sources.reserve(files.size());
    for (const std::optional<FCPMediaFile> &file : files)
        sources.append(file ? Page3ExternalAssignment::makeExternalSourceFile(*file) : std::nullopt);
    return sources;
}

} // namespace

Page3ExternalAssignment::Page3ExternalAssignment(const Page3Library &library, Page3DestinationFolders &folders,
                                                 Page3TransferActivity &activity, Page3Assignment &assignment,
                                                 QObject *parent)
    : QObject(parent), m_library(library), m_folders(folders), m_activity(activity), m_assignment(assignment)
{
}

void Page3ExternalAssignment::setExternalAssignNotice(std::optional<QString> text)
{
    publishIfChanged(this, m_externalAssignNotice, std::move(text),
                     &Page3ExternalAssignment::externalAssignNoticeChanged);
}

// ---- the tab gate ----

std::optional<QString> Page3ExternalAssignment::destinationTabDisabledReason() const
{
    if (m_activity.activeTransfer().kind != ActiveTransfer::Kind::none)
        return localized(QStringLiteral("page3_tab_disabled_busy"));
    if (!m_library.selectedLibraryURL() || m_library.selectedLibraryURL()->isEmpty())
        return localized(QStringLiteral("page3_tab_disabled_no_library"));
    if (m_library.flatFiles().isEmpty())
        return localized(QStringLiteral("page3_tab_disabled_no_media"));
    return std::nullopt;
}

std::optional<QUuid> Page3ExternalAssignment::activeExternalDestinationId() const
{
    if (m_activity.activeTransfer().kind == ActiveTransfer::Kind::externalToExternal)
        return m_activity.activeTransfer().destinationId;
    return std::nullopt;
}

// ---- destinations ----

QCoro::Task<> Page3ExternalAssignment::addExternalDestination(QString folderURL, std::optional<QByteArray> bookmarkData)
{
    QPointer<Page3ExternalAssignment> self(this);
    const QString path = standardizedPath(QFileInfo(folderURL).absoluteFilePath());
    struct Checked {
        std::optional<DestinationRefusal> refusal;
        std::optional<QByteArray> bookmark;
    };
    QFuture<Checked> checking = QtConcurrent::run([path, bookmarkData] {
        Checked checked;
        checked.refusal = refusedDestination(path);
        if (checked.refusal)
            return checked;
        checked.bookmark = bookmarkData;
        if (!checked.bookmark) {
            if (const auto made = platform::createBookmarkData(path))
                checked.bookmark = *made;
            else
                logLine(QStringLiteral("⚠️ [Page3] 북마크 생성 실패: ") + made.error().description);
        }
        return checked;
    });
    const Checked checked = co_await checking;
    if (!self)
        co_return;
    if (checked.refusal) {
        logLine(QStringLiteral("🚫 [Page3] 목적지 거부: ") + path);
        m_activity.setTransferError(checked.refusal->message());
        co_return;
    }
    for (const Page3ExternalDestination &destination : std::as_const(m_folders.externalDestinations()))
        if (destination.url == path)
            co_return;
    Page3ExternalDestination destination;
    destination.id = QUuid::createUuid();
    destination.bookmarkData = checked.bookmark;
    destination.name = QFileInfo(path).fileName();
    destination.lastKnownPath = path;
    destination.url = path;
    destination.isAccessible = true;
    m_folders.externalDestinationsForEdit().append(destination);
    m_folders.announceExternalDestinations();
    m_folders.scheduleDestinationsSave();
}

void Page3ExternalAssignment::removeExternalDestination(const QUuid &destinationId)
{
    if (m_activity.activeTransfer().kind == ActiveTransfer::Kind::externalToExternal)
        return;
    if (m_folders.externalDestinationIndex(destinationId) < 0)
        return;
    m_folders.externalDestinationsForEdit().removeIf(
        [&](const Page3ExternalDestination &d) { return d.id == destinationId; });
    m_folders.announceExternalDestinations();
    m_folders.scheduleDestinationsSave();
    m_assignment.rebuildAssignedIds();
}

void Page3ExternalAssignment::toggleExternalDestinationExpanded(const QUuid &destinationId)
{
    const qsizetype index = m_folders.externalDestinationIndex(destinationId);
    if (index < 0)
        return;
    Page3ExternalDestination &destination = m_folders.externalDestinationsForEdit()[index];
    destination.isExpanded = !destination.isExpanded;
    m_folders.announceExternalDestinations();
}

// ---- assignment ----

std::optional<ExternalSourceFile> Page3ExternalAssignment::makeExternalSourceFile(const FCPMediaFile &file)
{
    return ExternalSourceFile::fromMediaFile(file);
}

QCoro::Task<> Page3ExternalAssignment::assignExternalItems(QList<QUuid> fileIds, QUuid destinationId)
{
    if (m_folders.externalDestinationIndex(destinationId) < 0)
        co_return;
    QPointer<Page3ExternalAssignment> self(this);
    QList<std::optional<FCPMediaFile>> files;
    files.reserve(fileIds.size());
    for (const QUuid &id : std::as_const(fileIds)) {
        const auto found = m_library.fileByID().constFind(id);
        files.append(found == m_library.fileByID().cend() ? std::nullopt : std::optional<FCPMediaFile>(*found));
    }
    QFuture<QList<std::optional<ExternalSourceFile>>> measuring = QtConcurrent::run(&sourcesOf, files);
    const QList<std::optional<ExternalSourceFile>> sources = co_await measuring;
    if (!self)
        co_return;
    // The destination may have gone or changed meanwhile: the checks below
    // are made against it as it is now, in the drop's order.
    const qsizetype index = m_folders.externalDestinationIndex(destinationId);
    if (index < 0) {
        emit externalItemsAssigned(destinationId);
        co_return;
    }
    Page3ExternalDestination &destination = m_folders.externalDestinationsForEdit()[index];
    QSet<QUuid> present;
    for (const ExternalTransferItem &item : std::as_const(destination.assignedItems))
        present.insert(item.id);
    qint64 added = 0, skipped = 0;
    for (qsizetype i = 0; i < fileIds.size(); ++i) {
        if (present.contains(fileIds[i]))
            continue;
        if (sources[i]) {
            destination.assignedItems.append(ExternalTransferItem::queued(*sources[i]));
            present.insert(fileIds[i]);
            ++added;
        } else {
            ++skipped;
        }
    }
    if (added > 0)
        m_folders.announceExternalDestinations();
    if (skipped == 0) {
        if (added > 0) {
            setExternalAssignNotice(std::nullopt);
            m_assignment.rebuildAssignedIds();
        }
    } else {
        setExternalAssignNotice(localized(QStringLiteral("page3_external_assign_skipped")).replace(
            QStringLiteral("%lld"), QString::number(skipped)));
        if (added > 0)
            m_assignment.rebuildAssignedIds();
    }
    emit externalItemsAssigned(destinationId);
}

void Page3ExternalAssignment::removeExternalItem(const QUuid &destinationId, const QUuid &itemId)
{
    if (m_activity.activeTransfer().kind == ActiveTransfer::Kind::externalToExternal)
        return;
    const qsizetype index = m_folders.externalDestinationIndex(destinationId);
    if (index < 0)
        return;
    m_folders.externalDestinationsForEdit()[index].assignedItems.removeIf(
        [&](const ExternalTransferItem &i) { return i.id == itemId; });
    m_folders.announceExternalDestinations();
    m_assignment.rebuildAssignedIds();
}

void Page3ExternalAssignment::clearExternalItems(const QUuid &destinationId)
{
    if (m_activity.activeTransfer().kind == ActiveTransfer::Kind::externalToExternal)
        return;
    const qsizetype index = m_folders.externalDestinationIndex(destinationId);
    if (index < 0)
        return;
    m_folders.externalDestinationsForEdit()[index].assignedItems.clear();
    m_folders.announceExternalDestinations();
    m_assignment.rebuildAssignedIds();
}

} // namespace rc
