#pragma once

#include "appservices/UserDefaults.h"
#include "appservices/AppLanguage.h"
#include "appservices/NASDeletePolicy.h"
#include "appservices/DestinationPanelMode.h"
#include "appservices/UITextSize.h"
#include "model/LibrarySortOrder.h"

#include <QObject>
#include <QString>

#include <optional>

namespace rc {

// Every user preference of the system. One process-wide instance, shared(),
// created on first use and kept until exit; bound to the main thread (created,
// read, written and announced there).
//
// Stored preferences live in the user-defaults domain (app/AppSettings.h)
// under a key equal to the property name; they are read once, at creation,
// and written on every assignment, also when the value does not change.
// A stored value that is missing or not of the preference's type reads as
// the default, and so does a text that names no case of an enumeration
// (matched exactly, letter case included): a text "true" is not a Boolean, a
// number is not a text, a Boolean is not a number. Nothing is clamped.
//
//   key                          type                  default
//   autoLoadLastLibrary          Boolean               true
//   analyticsEnabled             Boolean               true
//   nasDeletePolicy              NASDeletePolicy text  "askEachTime"
//   lastLibraryPath              text, none = no key   none
//   appLanguage                  AppLanguage text      "system"
//   uiTextSize                   UITextSize text       "small"
//   librarySortField             LibrarySortField      "name"
//   librarySortDirection         LibrarySortDirection  "ascending"
//   mediaFolderSortField         LibrarySortField      "name"
//   mediaFolderSortDirection     LibrarySortDirection  "ascending"
//   mediaFileSortField           LibrarySortField      "name"
//   mediaFileSortDirection       LibrarySortDirection  "ascending"
//   playerHeightRatio            number                0.45
//   viewerInfoRatio              number                0.78
//   isPreviewSectionHidden       Boolean               false
//   listRatio                    number                0.5
//   leftPanelRatio               number                0.5
//   page1HorizontalRatio         number                0.4
//   page2HorizontalRatio         number                0.4
//   page3HorizontalRatio         number                0.4
//   page3LeftPanelRatio          number                0.5
//   mediaManageSidePanelRatio    number                0.72
//   askBeforeMediaChangeApply    Boolean               true
//   askBeforeExternalizeOriginal Boolean               true
//   askBeforeFixBrokenApply      Boolean               true
//   askBeforeDeleteMedia         Boolean               true
//   askBeforeRemoveLibrary       Boolean               true
//   askBeforeRemoveMediaFolder   Boolean               true
//   "AppleLanguages"             list of one text      written from appLanguage ("en" or "ko"), removed for system
// Not stored: page3DestinationMode (memory only, `none` at every start) and
// metadataPreloadEnabled (always true).
//
// Who reads what (each reads AppPreferences::shared() on the main thread, or
// is handed the value by its owner where it runs elsewhere):
//   monitored folders         librarySortField, librarySortDirection (sortedFolders)
//   file operations           askBeforeDeleteMedia, nasDeletePolicy, shouldDeletePermanently
//   broken-link repair and    mediaFileSortField, mediaFileSortDirection (link-status order),
//     link status              askBeforeMediaChangeApply, askBeforeExternalizeOriginal,
//                              askBeforeFixBrokenApply
//   libraries page model      autoLoadLastLibrary, lastLibraryPath, librarySort*, mediaFileSort*
//   media folders page model  mediaFolderSort*, mediaFileSort*, shouldDeletePermanently,
//                              askBeforeRemoveMediaFolder
//   media management page     page3DestinationMode, mediaFileSort*, nasDeletePolicy
//   page views and windows    the split ratios, isPreviewSectionHidden, uiTextSize,
//                              askBeforeRemoveLibrary, askBeforeDeleteMedia
//   the shell                 analyticsEnabled, appLanguage, uiTextSize, resetLayout
// The stores, the media folder registry and scanning, file usage and media
// metadata read no preference.
class AppPreferences : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool autoLoadLastLibrary READ autoLoadLastLibrary
              WRITE setAutoLoadLastLibrary NOTIFY autoLoadLastLibraryChanged)
    Q_PROPERTY(bool analyticsEnabled READ analyticsEnabled WRITE setAnalyticsEnabled NOTIFY analyticsEnabledChanged)
    Q_PROPERTY(NASDeletePolicy nasDeletePolicy READ nasDeletePolicy
              WRITE setNasDeletePolicy NOTIFY nasDeletePolicyChanged)
    Q_PROPERTY(std::optional<QString> lastLibraryPath READ lastLibraryPath
              WRITE setLastLibraryPath NOTIFY lastLibraryPathChanged)
    Q_PROPERTY(AppLanguage appLanguage READ appLanguage WRITE setAppLanguage NOTIFY appLanguageChanged)
    Q_PROPERTY(UITextSize uiTextSize READ uiTextSize WRITE setUiTextSize NOTIFY uiTextSizeChanged)
    Q_PROPERTY(LibrarySortField librarySortField READ librarySortField
              WRITE setLibrarySortField NOTIFY librarySortFieldChanged)
    Q_PROPERTY(LibrarySortDirection librarySortDirection READ librarySortDirection
              WRITE setLibrarySortDirection NOTIFY librarySortDirectionChanged)
    Q_PROPERTY(LibrarySortField mediaFolderSortField READ mediaFolderSortField
              WRITE setMediaFolderSortField NOTIFY mediaFolderSortFieldChanged)
    Q_PROPERTY(LibrarySortDirection mediaFolderSortDirection READ mediaFolderSortDirection
              WRITE setMediaFolderSortDirection NOTIFY mediaFolderSortDirectionChanged)
    Q_PROPERTY(LibrarySortField mediaFileSortField READ mediaFileSortField
              WRITE setMediaFileSortField NOTIFY mediaFileSortFieldChanged)
    Q_PROPERTY(LibrarySortDirection mediaFileSortDirection READ mediaFileSortDirection
              WRITE setMediaFileSortDirection NOTIFY mediaFileSortDirectionChanged)
    Q_PROPERTY(double playerHeightRatio READ playerHeightRatio
              WRITE setPlayerHeightRatio NOTIFY playerHeightRatioChanged)
    Q_PROPERTY(double viewerInfoRatio READ viewerInfoRatio WRITE setViewerInfoRatio NOTIFY viewerInfoRatioChanged)
    Q_PROPERTY(bool isPreviewSectionHidden READ isPreviewSectionHidden
              WRITE setIsPreviewSectionHidden NOTIFY isPreviewSectionHiddenChanged)
    Q_PROPERTY(double listRatio READ listRatio WRITE setListRatio NOTIFY listRatioChanged)
    Q_PROPERTY(double leftPanelRatio READ leftPanelRatio WRITE setLeftPanelRatio NOTIFY leftPanelRatioChanged)
    Q_PROPERTY(double page1HorizontalRatio READ page1HorizontalRatio
              WRITE setPage1HorizontalRatio NOTIFY page1HorizontalRatioChanged)
    Q_PROPERTY(double page2HorizontalRatio READ page2HorizontalRatio
              WRITE setPage2HorizontalRatio NOTIFY page2HorizontalRatioChanged)
    Q_PROPERTY(double page3HorizontalRatio READ page3HorizontalRatio
              WRITE setPage3HorizontalRatio NOTIFY page3HorizontalRatioChanged)
    Q_PROPERTY(double page3LeftPanelRatio READ page3LeftPanelRatio
              WRITE setPage3LeftPanelRatio NOTIFY page3LeftPanelRatioChanged)
    Q_PROPERTY(double mediaManageSidePanelRatio READ mediaManageSidePanelRatio
              WRITE setMediaManageSidePanelRatio NOTIFY mediaManageSidePanelRatioChanged)
    Q_PROPERTY(DestinationPanelMode page3DestinationMode READ page3DestinationMode
              WRITE setPage3DestinationMode NOTIFY page3DestinationModeChanged)
    Q_PROPERTY(bool askBeforeMediaChangeApply READ askBeforeMediaChangeApply
              WRITE setAskBeforeMediaChangeApply NOTIFY askBeforeMediaChangeApplyChanged)
    Q_PROPERTY(bool askBeforeExternalizeOriginal READ askBeforeExternalizeOriginal
              WRITE setAskBeforeExternalizeOriginal NOTIFY askBeforeExternalizeOriginalChanged)
    Q_PROPERTY(bool askBeforeFixBrokenApply READ askBeforeFixBrokenApply
              WRITE setAskBeforeFixBrokenApply NOTIFY askBeforeFixBrokenApplyChanged)
    Q_PROPERTY(bool askBeforeDeleteMedia READ askBeforeDeleteMedia
              WRITE setAskBeforeDeleteMedia NOTIFY askBeforeDeleteMediaChanged)
    Q_PROPERTY(bool askBeforeRemoveLibrary READ askBeforeRemoveLibrary
              WRITE setAskBeforeRemoveLibrary NOTIFY askBeforeRemoveLibraryChanged)
    Q_PROPERTY(bool askBeforeRemoveMediaFolder READ askBeforeRemoveMediaFolder
              WRITE setAskBeforeRemoveMediaFolder NOTIFY askBeforeRemoveMediaFolderChanged)

public:
    // Reads every stored preference from `settings` (which must outlive this
    // object) and then applies `appLanguage` to "AppleLanguages" again.
    explicit AppPreferences(UserDefaults &settings, QObject *parent = nullptr);
    ~AppPreferences() override;
    Q_DISABLE_COPY_MOVE(AppPreferences)

    // The process's preferences on appSettings(). The first call also picks
    // this run's interface language from "AppleLanguages" as the previous run
    // left it (app/InterfaceLanguage.h), before the list is rewritten.
    static AppPreferences &shared();

    static constexpr bool metadataPreloadEnabled = true;

    // The domain the preferences are kept in; the windows keep their size
    // and place there beside them ("windowGeometry.<window>").
    UserDefaults &settings() const { return m_settings; }

    // Each setter stores the value, writes its key and then announces it,
    // also when the value is the one already held (the page models' sort
    // subscriptions see every assignment).
    // setAnalyticsEnabled: the usage-analytics manager, which listens,
    // switches its client's collection. setAppLanguage: also rewrites
    // "AppleLanguages" and writes the domain to disk at once.
    bool autoLoadLastLibrary() const { return m_autoLoadLastLibrary; }
    void setAutoLoadLastLibrary(bool value);
    bool analyticsEnabled() const { return m_analyticsEnabled; }
    void setAnalyticsEnabled(bool value);
    NASDeletePolicy nasDeletePolicy() const { return m_nasDeletePolicy; }
    void setNasDeletePolicy(NASDeletePolicy value);
    std::optional<QString> lastLibraryPath() const { return m_lastLibraryPath; }
    void setLastLibraryPath(const std::optional<QString> &value);
    AppLanguage appLanguage() const { return m_appLanguage; }
    void setAppLanguage(AppLanguage value);
    UITextSize uiTextSize() const { return m_uiTextSize; }
    void setUiTextSize(UITextSize value);
    LibrarySortField librarySortField() const { return m_librarySortField; }
    void setLibrarySortField(LibrarySortField value);
    LibrarySortDirection librarySortDirection() const { return m_librarySortDirection; }
    void setLibrarySortDirection(LibrarySortDirection value);
    LibrarySortField mediaFolderSortField() const { return m_mediaFolderSortField; }
    void setMediaFolderSortField(LibrarySortField value);
    LibrarySortDirection mediaFolderSortDirection() const { return m_mediaFolderSortDirection; }
    void setMediaFolderSortDirection(LibrarySortDirection value);
    LibrarySortField mediaFileSortField() const { return m_mediaFileSortField; }
    void setMediaFileSortField(LibrarySortField value);
    LibrarySortDirection mediaFileSortDirection() const { return m_mediaFileSortDirection; }
    void setMediaFileSortDirection(LibrarySortDirection value);
    double playerHeightRatio() const { return m_playerHeightRatio; }
    void setPlayerHeightRatio(double value);
    double viewerInfoRatio() const { return m_viewerInfoRatio; }
    void setViewerInfoRatio(double value);
    bool isPreviewSectionHidden() const { return m_isPreviewSectionHidden; }
    void setIsPreviewSectionHidden(bool value);
    double listRatio() const { return m_listRatio; }
    void setListRatio(double value);
    double leftPanelRatio() const { return m_leftPanelRatio; }
    void setLeftPanelRatio(double value);
    double page1HorizontalRatio() const { return m_page1HorizontalRatio; }
    void setPage1HorizontalRatio(double value);
    double page2HorizontalRatio() const { return m_page2HorizontalRatio; }
    void setPage2HorizontalRatio(double value);
    double page3HorizontalRatio() const { return m_page3HorizontalRatio; }
    void setPage3HorizontalRatio(double value);
    double page3LeftPanelRatio() const { return m_page3LeftPanelRatio; }
    void setPage3LeftPanelRatio(double value);
    double mediaManageSidePanelRatio() const { return m_mediaManageSidePanelRatio; }
    void setMediaManageSidePanelRatio(double value);
    DestinationPanelMode page3DestinationMode() const { return m_page3DestinationMode; }
    void setPage3DestinationMode(DestinationPanelMode value);
    bool askBeforeMediaChangeApply() const { return m_askBeforeMediaChangeApply; }
    void setAskBeforeMediaChangeApply(bool value);
    bool askBeforeExternalizeOriginal() const { return m_askBeforeExternalizeOriginal; }
    void setAskBeforeExternalizeOriginal(bool value);
    bool askBeforeFixBrokenApply() const { return m_askBeforeFixBrokenApply; }
    void setAskBeforeFixBrokenApply(bool value);
    bool askBeforeDeleteMedia() const { return m_askBeforeDeleteMedia; }
    void setAskBeforeDeleteMedia(bool value);
    bool askBeforeRemoveLibrary() const { return m_askBeforeRemoveLibrary; }
    void setAskBeforeRemoveLibrary(bool value);
    bool askBeforeRemoveMediaFolder() const { return m_askBeforeRemoveMediaFolder; }
    void setAskBeforeRemoveMediaFolder(bool value);

    // Restores the split ratios and shows the preview section again, each as
    // an assignment of its own; sort orders, language, text size, destination
    // mode and the ask-before flags stay.
    void resetLayout();

    // Whether deleting media removes it for good instead of moving it to the
    // trash: never on a local volume; elsewhere unless the policy is
    // `neverDelete`.
    bool shouldDeletePermanently(bool isOnLocalVolume) const;

signals:
    void autoLoadLastLibraryChanged(bool value);
    void analyticsEnabledChanged(bool value);
    void nasDeletePolicyChanged(NASDeletePolicy value);
    void lastLibraryPathChanged(const std::optional<QString> &value);
    void appLanguageChanged(AppLanguage value);
    void uiTextSizeChanged(UITextSize value);
    void librarySortFieldChanged(LibrarySortField value);
    void librarySortDirectionChanged(LibrarySortDirection value);
    void mediaFolderSortFieldChanged(LibrarySortField value);
    void mediaFolderSortDirectionChanged(LibrarySortDirection value);
    void mediaFileSortFieldChanged(LibrarySortField value);
    void mediaFileSortDirectionChanged(LibrarySortDirection value);
    void playerHeightRatioChanged(double value);
    void viewerInfoRatioChanged(double value);
    void isPreviewSectionHiddenChanged(bool value);
    void listRatioChanged(double value);
    void leftPanelRatioChanged(double value);
    void page1HorizontalRatioChanged(double value);
    void page2HorizontalRatioChanged(double value);
    void page3HorizontalRatioChanged(double value);
    void page3LeftPanelRatioChanged(double value);
    void mediaManageSidePanelRatioChanged(double value);
    void page3DestinationModeChanged(DestinationPanelMode value);
    void askBeforeMediaChangeApplyChanged(bool value);
    void askBeforeExternalizeOriginalChanged(bool value);
    void askBeforeFixBrokenApplyChanged(bool value);
    void askBeforeDeleteMediaChanged(bool value);
    void askBeforeRemoveLibraryChanged(bool value);
    void askBeforeRemoveMediaFolderChanged(bool value);

private:
    template<typename T, typename Signal>
    void assign(T &field, const T &value, const char *key, Signal changed);

    // "AppleLanguages" from the language, then the domain written to disk.
    void applyLanguage(AppLanguage language);

    UserDefaults &m_settings;
    bool m_autoLoadLastLibrary = true;
    bool m_analyticsEnabled = true;
    NASDeletePolicy m_nasDeletePolicy = NASDeletePolicy::askEachTime;
    std::optional<QString> m_lastLibraryPath;
    AppLanguage m_appLanguage = AppLanguage::system;
    UITextSize m_uiTextSize = UITextSize::small;
    LibrarySortField m_librarySortField = LibrarySortField::name;
    LibrarySortDirection m_librarySortDirection = LibrarySortDirection::ascending;
    LibrarySortField m_mediaFolderSortField = LibrarySortField::name;
    LibrarySortDirection m_mediaFolderSortDirection = LibrarySortDirection::ascending;
    LibrarySortField m_mediaFileSortField = LibrarySortField::name;
    LibrarySortDirection m_mediaFileSortDirection = LibrarySortDirection::ascending;
    double m_playerHeightRatio = 0.45;
    double m_viewerInfoRatio = 0.78;
    bool m_isPreviewSectionHidden = false;
    double m_listRatio = 0.5;
    double m_leftPanelRatio = 0.5;
    double m_page1HorizontalRatio = 0.4;
    double m_page2HorizontalRatio = 0.4;
    double m_page3HorizontalRatio = 0.4;
    double m_page3LeftPanelRatio = 0.5;
    double m_mediaManageSidePanelRatio = 0.72;
    DestinationPanelMode m_page3DestinationMode = DestinationPanelMode::none;
    bool m_askBeforeMediaChangeApply = true;
    bool m_askBeforeExternalizeOriginal = true;
    bool m_askBeforeFixBrokenApply = true;
    bool m_askBeforeDeleteMedia = true;
    bool m_askBeforeRemoveLibrary = true;
    bool m_askBeforeRemoveMediaFolder = true;
};

} // namespace rc
