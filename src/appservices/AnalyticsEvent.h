#pragma once

#include "core/JsonEnumTexts.h"

#include <QString>

namespace rc {

// The closed list of usage events. The raw text is the name the analytics
// service receives. A few names are vocabulary that nothing sends
// (p1BrokenSymlinksChecked, p1AutoRelinkOpened, p2AnalysisCancelled, the
// p3LibraryEmbed* and p3ExternalCopy* events, settingsStorageReset).
enum class AnalyticsEvent {
    appBootstrapCompleted,
    pageViewed,
    p1FolderAdded,
    p1FolderRemoved,
    p1QuickScanStarted,
    p1QuickScanCancelled,
    p1AnalysisCompleted,
    p1LibraryReanalyzed,
    p1BrokenSymlinksChecked,
    p1AutoRelinkOpened,
    p1CacheDeleted,
    p2FolderAdded,
    p2FolderRemoved,
    p2FolderRefreshed,
    p2AnalysisCancelled,
    p3DestinationAdded,
    p3DestinationRemoved,
    p3TransferStarted,
    p3TransferCompleted,
    p3TransferCancelled,
    p3LibraryEmbedStarted,
    p3LibraryEmbedCompleted,
    p3LibraryEmbedCancelled,
    p3ExternalCopyStarted,
    p3ExternalCopyCompleted,
    p3ExternalCopyCancelled,
    p3ExternalCopyAffectedLibraries,
    relinkSearchStarted,
    relinkExecuted,
    relinkLinkStatusLoaded,
    relinkLinkStatusExecuted,
    settingsLanguageChanged,
    settingsCacheCleared,
    settingsStorageReset
};

QString analyticsEventName(AnalyticsEvent event);

} // namespace rc

template<>
struct rc::json::EnumTexts<rc::AnalyticsEvent> {
    static constexpr std::array<std::pair<rc::AnalyticsEvent, const char *>, 34> values{{
         {rc::AnalyticsEvent::appBootstrapCompleted, "app_bootstrap_completed"},
         {rc::AnalyticsEvent::pageViewed, "page_viewed"},
         {rc::AnalyticsEvent::p1FolderAdded, "p1_folder_added"},
         {rc::AnalyticsEvent::p1FolderRemoved, "p1_folder_removed"},
         {rc::AnalyticsEvent::p1QuickScanStarted, "p1_quick_scan_started"},
         {rc::AnalyticsEvent::p1QuickScanCancelled, "p1_quick_scan_cancelled"},
         {rc::AnalyticsEvent::p1AnalysisCompleted, "p1_analysis_completed"},
         {rc::AnalyticsEvent::p1LibraryReanalyzed, "p1_library_reanalyzed"},
         {rc::AnalyticsEvent::p1BrokenSymlinksChecked, "p1_broken_symlinks_checked"},
         {rc::AnalyticsEvent::p1AutoRelinkOpened, "p1_auto_relink_opened"},
         {rc::AnalyticsEvent::p1CacheDeleted, "p1_cache_deleted"},
         {rc::AnalyticsEvent::p2FolderAdded, "p2_folder_added"},
         {rc::AnalyticsEvent::p2FolderRemoved, "p2_folder_removed"},
         {rc::AnalyticsEvent::p2FolderRefreshed, "p2_folder_refreshed"},
         {rc::AnalyticsEvent::p2AnalysisCancelled, "p2_analysis_cancelled"},
         {rc::AnalyticsEvent::p3DestinationAdded, "p3_destination_added"},
         {rc::AnalyticsEvent::p3DestinationRemoved, "p3_destination_removed"},
         {rc::AnalyticsEvent::p3TransferStarted, "p3_transfer_started"},
         {rc::AnalyticsEvent::p3TransferCompleted, "p3_transfer_completed"},
         {rc::AnalyticsEvent::p3TransferCancelled, "p3_transfer_cancelled"},
         {rc::AnalyticsEvent::p3LibraryEmbedStarted, "p3_library_embed_started"},
         {rc::AnalyticsEvent::p3LibraryEmbedCompleted, "p3_library_embed_completed"},
         {rc::AnalyticsEvent::p3LibraryEmbedCancelled, "p3_library_embed_cancelled"},
         {rc::AnalyticsEvent::p3ExternalCopyStarted, "p3_external_copy_started"},
         {rc::AnalyticsEvent::p3ExternalCopyCompleted, "p3_external_copy_completed"},
         {rc::AnalyticsEvent::p3ExternalCopyCancelled, "p3_external_copy_cancelled"},
         {rc::AnalyticsEvent::p3ExternalCopyAffectedLibraries, "p3_external_copy_affected_libraries"},
         {rc::AnalyticsEvent::relinkSearchStarted, "relink_search_started"},
         {rc::AnalyticsEvent::relinkExecuted, "relink_executed"},
         {rc::AnalyticsEvent::relinkLinkStatusLoaded, "relink_link_status_loaded"},
         {rc::AnalyticsEvent::relinkLinkStatusExecuted, "relink_link_status_executed"},
         {rc::AnalyticsEvent::settingsLanguageChanged, "settings_language_changed"},
         {rc::AnalyticsEvent::settingsCacheCleared, "settings_cache_cleared"},
         {rc::AnalyticsEvent::settingsStorageReset, "settings_storage_reset"}}};
};
