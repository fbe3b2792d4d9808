#include "library/FCPLibrarySettings.h"

#include "core/BookmarkResolution.h"
#include "library/LibraryBundleLayout.h"
#include "platform/PropertyList.h"

#include <QVariantMap>

namespace rc::FCPLibraryAnalyzer {
namespace {

const QString kCacheLocationKey = QStringLiteral("cacheLocation");
const QString kCacheFolderNameKey = QStringLiteral("cacheFolderName");
const QString kMediaLocationKey = QStringLiteral("mediaLocation");

// The top-level dictionary, or nothing when the file is missing, unreadable,
// not a property list or not a dictionary at its top.
std::optional<QVariantMap> readSettingsDictionary(const QString &libraryPath)
{
    const auto value = platform::readPropertyListFile(libraryPath + u'/' + bundle::kSettingsPlist.toString());
    if (!value || value->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value->toMap();
}

std::optional<QByteArray> dataValue(const QVariantMap &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

std::optional<QString> resolved(const QByteArray &bookmark)
{
    // The stale flag is ignored: the bookmark belongs to the editor and is
    // never written again from here.
    return resolvePlainBookmark(bookmark).path;
}

std::optional<QString> cacheRootIn(const QVariantMap &settings)
{
    const auto bookmark = dataValue(settings, kCacheLocationKey);
    const QVariant folderName = settings.value(kCacheFolderNameKey);
    if (!bookmark || folderName.typeId() != QMetaType::QString)
        return std::nullopt;
    // The name is appended as one component: a value that would climb out
    // of the resolved folder or name a deeper one is not a cache folder name.
    const QString name = folderName.toString();
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(QChar(0)))
        return std::nullopt;
    const auto folder = resolved(*bookmark);
    if (!folder)
        return std::nullopt;
    return (folder->endsWith(u'/') ? *folder : *folder + u'/') + name;
}

std::optional<QString> mediaRootIn(const QVariantMap &settings)
{
    const auto bookmark = dataValue(settings, kMediaLocationKey);
    if (!bookmark)
        return std::nullopt;
    return resolved(*bookmark);
}

} // namespace

LibrarySettings readLibrarySettings(const QString &libraryPath)
{
    const auto settings = readSettingsDictionary(libraryPath);
    if (!settings)
        return {};
    return {cacheRootIn(*settings), mediaRootIn(*settings)};
}

FCPCacheLocation readCacheLocation(const QString &libraryPath)
{
    const auto settings = readSettingsDictionary(libraryPath);
    const auto root = settings ? cacheRootIn(*settings) : std::nullopt;
    return root ? FCPCacheLocation::external(*root) : FCPCacheLocation::inLibrary();
}

std::optional<QString> readMediaLocation(const QString &libraryPath)
{
    const auto settings = readSettingsDictionary(libraryPath);
    return settings ? mediaRootIn(*settings) : std::nullopt;
}

} // namespace rc::FCPLibraryAnalyzer
