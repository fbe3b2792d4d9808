#include "appservices/AppSettings.h"

#include "core/JsonCoding.h"

#include <QIODevice>
#include <QJsonObject>
#include <QStandardPaths>

#include <cmath>

namespace rc {
namespace {

bool readTypedSettings(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    const auto root = json::sharedJSONDecoder().parse(bytes);
    if (!root || !root->isObject())
        return false;
    const QJsonObject object = root->toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toVariant());
    return true;
}

bool writeTypedSettings(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QJsonValue value = QJsonValue::fromVariant(it.value());
        // A number that is not finite has no JSON form; left out, it reads as
        // its default, and the rest of the domain is still written.
        if (value.isDouble() && !std::isfinite(value.toDouble()))
            continue;
        object.insert(it.key(), value);
    }
    const auto bytes = json::sharedJSONEncoder().encodeJson(object);
    return bytes && device.write(*bytes) == bytes->size();
}

} // namespace

QString appSettingsFilePath()
{
    // Read each time: tests point XDG_CONFIG_HOME at a temporary folder.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/com.Quillmoor.reelcask.json");
}

QSettings::Format typedSettingsFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readTypedSettings, writeTypedSettings);
    return format;
}

QSettings &appSettings()
{
    static QSettings settings(appSettingsFilePath(), typedSettingsFormat());
    return settings;
}

} // namespace rc
