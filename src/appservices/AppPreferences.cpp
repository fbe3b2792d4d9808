#include "appservices/AppPreferences.h"

#include "appservices/AppSettings.h"
#include "appservices/InterfaceLanguage.h"

#include <QStringList>

namespace rc {

namespace {

constexpr auto kAppleLanguages = "AppleLanguages";

QString keyText(const char *key)
{
    return QString::fromLatin1(key);
}

// A stored value that is missing or not of the preference's type reads as
// the fallback.
bool readBool(const UserDefaults &settings, const char *key, bool fallback)
{
    const QVariant value = settings.value(keyText(key));
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

double readNumber(const UserDefaults &settings, const char *key, double fallback)
{
    const QVariant value = settings.value(keyText(key));
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return fallback;
    }
}

std::optional<QString> readText(const UserDefaults &settings, const char *key)
{
    const QVariant value = settings.value(keyText(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

template<json::TextEnum E>
E readEnum(const UserDefaults &settings, const char *key, E fallback)
{
    const std::optional<QString> text = readText(settings, key);
    if (!text)
        return fallback;
    return json::enumFromText<E>(*text).value_or(fallback);
}

void store(UserDefaults &settings, const char *key, bool value)
{
    settings.setValue(keyText(key), value);
}

void store(UserDefaults &settings, const char *key, double value)
{
    settings.setValue(keyText(key), value);
}

void store(UserDefaults &settings, const char *key, const std::optional<QString> &value)
{
    if (value)
        settings.setValue(keyText(key), *value);
    else
        settings.remove(keyText(key));
}

template<json::TextEnum E>
void store(UserDefaults &settings, const char *key, E value)
{
    settings.setValue(keyText(key), json::enumText(value));
}

} // namespace

AppPreferences::AppPreferences(UserDefaults &settings, QObject *parent) : QObject(parent), m_settings(settings)
{
    m_autoLoadLastLibrary = readBool(m_settings, "autoLoadLastLibrary", true);
    m_analyticsEnabled = readBool(m_settings, "analyticsEnabled", true);
    m_nasDeletePolicy = readEnum(m_settings, "nasDeletePolicy", NASDeletePolicy::askEachTime);
    m_lastLibraryPath = readText(m_settings, "lastLibraryPath");
    m_appLanguage = readEnum(m_settings, "appLanguage", AppLanguage::system);
    m_uiTextSize = readEnum(m_settings, "uiTextSize", UITextSize::small);
    m_librarySortField = readEnum(m_settings, "librarySortField", LibrarySortField::name);
    m_librarySortDirection = readEnum(m_settings, "librarySortDirection", LibrarySortDirection::ascending);
    m_mediaFolderSortField = readEnum(m_settings, "mediaFolderSortField", LibrarySortField::name);
    m_mediaFolderSortDirection = readEnum(m_settings, "mediaFolderSortDirection", LibrarySortDirection::ascending);
    m_mediaFileSortField = readEnum(m_settings, "mediaFileSortField", LibrarySortField::name);
    m_mediaFileSortDirection = readEnum(m_settings, "mediaFileSortDirection", LibrarySortDirection::ascending);
    m_playerHeightRatio = readNumber(m_settings, "playerHeightRatio", 0.45);
    m_viewerInfoRatio = readNumber(m_settings, "viewerInfoRatio", 0.78);
    m_isPreviewSectionHidden = readBool(m_settings, "isPreviewSectionHidden", false);
    m_listRatio = readNumber(m_settings, "listRatio", 0.5);
    m_leftPanelRatio = readNumber(m_settings, "leftPanelRatio", 0.5);
    m_page1HorizontalRatio = readNumber(m_settings, "page1HorizontalRatio", 0.4);
    m_page2HorizontalRatio = readNumber(m_settings, "page2HorizontalRatio", 0.4);
    m_page3HorizontalRatio = readNumber(m_settings, "page3HorizontalRatio", 0.4);
    m_page3LeftPanelRatio = readNumber(m_settings, "page3LeftPanelRatio", 0.5);
    m_mediaManageSidePanelRatio = readNumber(m_settings, "mediaManageSidePanelRatio", 0.72);
    m_askBeforeMediaChangeApply = readBool(m_settings, "askBeforeMediaChangeApply", true);
    m_askBeforeExternalizeOriginal = readBool(m_settings, "askBeforeExternalizeOriginal", true);
    m_askBeforeFixBrokenApply = readBool(m_settings, "askBeforeFixBrokenApply", true);
    m_askBeforeDeleteMedia = readBool(m_settings, "askBeforeDeleteMedia", true);
    m_askBeforeRemoveLibrary = readBool(m_settings, "askBeforeRemoveLibrary", true);
    m_askBeforeRemoveMediaFolder = readBool(m_settings, "askBeforeRemoveMediaFolder", true);
    applyLanguage(m_appLanguage);
}

AppPreferences::~AppPreferences() = default;

AppPreferences &AppPreferences::shared()
{
    static AppPreferences *const instance = [] {
        UserDefaults &settings = appSettings();
        chooseInterfaceLanguageAtStart(settings);
        return new AppPreferences(settings);
    }();
    return *instance;
}

// Every assignment writes its key, also when the value is the one held, and
// announces it; observers read the new value (and the domain holds it) by
// the time the signal arrives.
template<typename T, typename Signal>
void AppPreferences::assign(T &field, const T &value, const char *key, Signal changed)
{
    field = value;
    store(m_settings, key, field);
    emit(this->*changed)(field);
}

void AppPreferences::applyLanguage(AppLanguage language)
{
    switch (language) {
    case AppLanguage::english:
        m_settings.setValue(keyText(kAppleLanguages), QStringList{QStringLiteral("en")});
        break;
    case AppLanguage::korean:
        m_settings.setValue(keyText(kAppleLanguages), QStringList{QStringLiteral("ko")});
        break;
    case AppLanguage::system:
        m_settings.remove(keyText(kAppleLanguages));
        break;
    }
    m_settings.sync();
}

// ---- setters -------------------------------------------------------------------

void AppPreferences::setAutoLoadLastLibrary(bool value)
{
    assign(m_autoLoadLastLibrary, value, "autoLoadLastLibrary", &AppPreferences::autoLoadLastLibraryChanged);
}

void AppPreferences::setAnalyticsEnabled(bool value)
{
    assign(m_analyticsEnabled, value, "analyticsEnabled", &AppPreferences::analyticsEnabledChanged);
}

void AppPreferences::setNasDeletePolicy(NASDeletePolicy value)
{
    assign(m_nasDeletePolicy, value, "nasDeletePolicy", &AppPreferences::nasDeletePolicyChanged);
}

void AppPreferences::setLastLibraryPath(const std::optional<QString> &value)
{
    assign(m_lastLibraryPath, value, "lastLibraryPath", &AppPreferences::lastLibraryPathChanged);
}

void AppPreferences::setAppLanguage(AppLanguage value)
{
    m_appLanguage = value;
    store(m_settings, "appLanguage", value);
    applyLanguage(value);
    emit appLanguageChanged(value);
}

void AppPreferences::setUiTextSize(UITextSize value)
{
    assign(m_uiTextSize, value, "uiTextSize", &AppPreferences::uiTextSizeChanged);
}

void AppPreferences::setLibrarySortField(LibrarySortField value)
{
    assign(m_librarySortField, value, "librarySortField", &AppPreferences::librarySortFieldChanged);
}

void AppPreferences::setLibrarySortDirection(LibrarySortDirection value)
{
    assign(m_librarySortDirection, value, "librarySortDirection", &AppPreferences::librarySortDirectionChanged);
}

void AppPreferences::setMediaFolderSortField(LibrarySortField value)
{
    assign(m_mediaFolderSortField, value, "mediaFolderSortField", &AppPreferences::mediaFolderSortFieldChanged);
}

void AppPreferences::setMediaFolderSortDirection(LibrarySortDirection value)
{
    assign(m_mediaFolderSortDirection, value, "mediaFolderSortDirection",
           &AppPreferences::mediaFolderSortDirectionChanged);
}

void AppPreferences::setMediaFileSortField(LibrarySortField value)
{
    assign(m_mediaFileSortField, value, "mediaFileSortField", &AppPreferences::mediaFileSortFieldChanged);
}

void AppPreferences::setMediaFileSortDirection(LibrarySortDirection value)
{
    assign(m_mediaFileSortDirection, value, "mediaFileSortDirection", &AppPreferences::mediaFileSortDirectionChanged);
}

void AppPreferences::setPlayerHeightRatio(double value)
{
    assign(m_playerHeightRatio, value, "playerHeightRatio", &AppPreferences::playerHeightRatioChanged);
}

void AppPreferences::setViewerInfoRatio(double value)
{
    assign(m_viewerInfoRatio, value, "viewerInfoRatio", &AppPreferences::viewerInfoRatioChanged);
}

void AppPreferences::setIsPreviewSectionHidden(bool value)
{
    assign(m_isPreviewSectionHidden, value, "isPreviewSectionHidden", &AppPreferences::isPreviewSectionHiddenChanged);
}

void AppPreferences::setListRatio(double value)
{
    assign(m_listRatio, value, "listRatio", &AppPreferences::listRatioChanged);
}

void AppPreferences::setLeftPanelRatio(double value)
{
    assign(m_leftPanelRatio, value, "leftPanelRatio", &AppPreferences::leftPanelRatioChanged);
}

void AppPreferences::setPage1HorizontalRatio(double value)
{
    assign(m_page1HorizontalRatio, value, "page1HorizontalRatio", &AppPreferences::page1HorizontalRatioChanged);
}

void AppPreferences::setPage2HorizontalRatio(double value)
{
    assign(m_page2HorizontalRatio, value, "page2HorizontalRatio", &AppPreferences::page2HorizontalRatioChanged);
}

void AppPreferences::setPage3HorizontalRatio(double value)
{
    assign(m_page3HorizontalRatio, value, "page3HorizontalRatio", &AppPreferences::page3HorizontalRatioChanged);
}

void AppPreferences::setPage3LeftPanelRatio(double value)
{
    assign(m_page3LeftPanelRatio, value, "page3LeftPanelRatio", &AppPreferences::page3LeftPanelRatioChanged);
}

void AppPreferences::setMediaManageSidePanelRatio(double value)
{
    assign(m_mediaManageSidePanelRatio, value, "mediaManageSidePanelRatio",
           &AppPreferences::mediaManageSidePanelRatioChanged);
}

void AppPreferences::setAskBeforeMediaChangeApply(bool value)
{
    assign(m_askBeforeMediaChangeApply, value, "askBeforeMediaChangeApply",
           &AppPreferences::askBeforeMediaChangeApplyChanged);
}

void AppPreferences::setAskBeforeExternalizeOriginal(bool value)
{
    assign(m_askBeforeExternalizeOriginal, value, "askBeforeExternalizeOriginal",
           &AppPreferences::askBeforeExternalizeOriginalChanged);
}

void AppPreferences::setAskBeforeFixBrokenApply(bool value)
{
    assign(m_askBeforeFixBrokenApply, value, "askBeforeFixBrokenApply",
           &AppPreferences::askBeforeFixBrokenApplyChanged);
}

void AppPreferences::setAskBeforeDeleteMedia(bool value)
{
    assign(m_askBeforeDeleteMedia, value, "askBeforeDeleteMedia", &AppPreferences::askBeforeDeleteMediaChanged);
}

void AppPreferences::setAskBeforeRemoveLibrary(bool value)
{
    assign(m_askBeforeRemoveLibrary, value, "askBeforeRemoveLibrary", &AppPreferences::askBeforeRemoveLibraryChanged);
}

void AppPreferences::setAskBeforeRemoveMediaFolder(bool value)
{
    assign(m_askBeforeRemoveMediaFolder, value, "askBeforeRemoveMediaFolder",
           &AppPreferences::askBeforeRemoveMediaFolderChanged);
}

void AppPreferences::setPage3DestinationMode(DestinationPanelMode value)
{
    // Memory only: every start begins with `none`.
    m_page3DestinationMode = value;
    emit page3DestinationModeChanged(value);
}

// ---- operations ----------------------------------------------------------------

void AppPreferences::resetLayout()
{
    setPlayerHeightRatio(0.45);
    setViewerInfoRatio(0.78);
    setIsPreviewSectionHidden(false);
    setListRatio(0.5);
    setLeftPanelRatio(0.5);
    setPage1HorizontalRatio(0.4);
    setPage2HorizontalRatio(0.4);
    setPage3HorizontalRatio(0.4);
    setPage3LeftPanelRatio(0.5);
    setMediaManageSidePanelRatio(0.72);
}

bool AppPreferences::shouldDeletePermanently(bool isOnLocalVolume) const
{
    if (isOnLocalVolume)
        return false;
    return m_nasDeletePolicy != NASDeletePolicy::neverDelete;
}

} // namespace rc
