#include "support/SettingsPlistWriter.h"

#include <QDateTime>
#include <QFile>

#include <plist/plist.h>

#include <cstdlib>

namespace rc::test {
namespace {

plist_t nodeFor(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (plist_t child = nodeFor(it.value()))
                plist_dict_set_item(dict, it.key().toUtf8().constData(), child);
        return dict;
    }
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant &item : value.toList())
            if (plist_t child = nodeFor(item))
                plist_array_append_item(array, child);
        return array;
    }
    case QMetaType::QString: return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::Bool: return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::Double: return plist_new_real(value.toDouble());
    case QMetaType::QDateTime: {
        const qint64 ms = value.toDateTime().toMSecsSinceEpoch() - 978307200000LL;
        const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        return plist_new_date(int32_t(seconds), int32_t((ms - seconds * 1000) * 1000));
    }
    default: return nullptr;
    }
}

} // namespace

QByteArray propertyListBytes(const QVariant &value, PlistFormat format)
{
    plist_t root = nodeFor(value);
    if (!root)
        return {};
    char *out = nullptr;
    uint32_t length = 0;
    if (format == PlistFormat::binary)
        plist_to_bin(root, &out, &length);
    else
        plist_to_xml(root, &out, &length);
    plist_free(root);
    QByteArray bytes(out, qsizetype(length));
    std::free(out);
    return bytes;
}

QVariantMap SettingsPlistContents::toMap() const
{
    QVariantMap map;
    if (cacheLocation)
        map.insert(QStringLiteral("cacheLocation"), *cacheLocation);
    if (cacheFolderName)
        map.insert(QStringLiteral("cacheFolderName"), *cacheFolderName);
    if (mediaLocation)
        map.insert(QStringLiteral("mediaLocation"), *mediaLocation);
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QByteArray settingsPlistBytes(const SettingsPlistContents &contents, PlistFormat format)
{
    return propertyListBytes(contents.toMap(), format);
}

bool writeSettingsPlist(const QString &libraryPath, const SettingsPlistContents &contents, PlistFormat format)
{
    QFile file(libraryPath + QStringLiteral("/Settings.plist"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = settingsPlistBytes(contents, format);
    return file.write(bytes) == bytes.size();
}

} // namespace rc::test
