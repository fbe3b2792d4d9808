#include "platform/PropertyList.h"
#include "platform/AppleEpoch.h"

#include "platform/PropertyListShape.h"

#include <QFile>
#include <QTimeZone>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>

namespace rc::platform {
namespace {

QVariant valueAt(plist_t node, int depth)
{
    if (!node || depth > kMaxPropertyListDepth)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVariant(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return QVariant(qint64(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVariant(value);
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        if (!text || length > uint64_t(std::numeric_limits<qsizetype>::max()))
            return QVariant(QString());
        return QVariant(QString::fromUtf8(text, qsizetype(length)));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(node, &length);
        if (!bytes || length > uint64_t(std::numeric_limits<qsizetype>::max()))
            return QVariant(QByteArray());
        return QVariant(QByteArray(bytes, qsizetype(length)));
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t micros = 0;
        plist_get_date_val(node, &seconds, &micros);
        const qint64 ms = (kAppleEpochOffsetSeconds + qint64(seconds)) * 1000 + micros / 1000;
        return QVariant(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return QVariant::fromValue(PlistUid{value});
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist_array_get_size(node);
        list.reserve(qsizetype(count));
        for (uint32_t i = 0; i < count; ++i)
            list.append(valueAt(plist_array_get_item(node, i), depth + 1));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return map;
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            if (!key)
                break;
            map.insert(QString::fromUtf8(key), valueAt(value, depth + 1));
            std::free(key);
        }
        std::free(iter);
        return map;
    }
    default:
        return {};
    }
}

} // namespace

PlistHandle::~PlistHandle()
{
    if (m_node)
        plist_free(m_node);
}

PlistHandle &PlistHandle::operator=(PlistHandle &&other) noexcept
{
    if (this != &other) {
        if (m_node)
            plist_free(m_node);
        m_node = other.release();
    }
    return *this;
}

plist_t PlistHandle::release()
{
    plist_t node = m_node;
    m_node = nullptr;
    return node;
}

std::expected<PlistHandle, PropertyListError> parsePropertyListTree(const QByteArray &bytes, qsizetype maxBytes)
{
    if (bytes.size() > maxBytes || bytes.size() > qsizetype(std::numeric_limits<uint32_t>::max()))
        return std::unexpected(PropertyListError::tooLarge);
    if (bytes.isEmpty())
        return std::unexpected(PropertyListError::malformed);
    const bool binary = plistshape::isBinary(bytes.constData(), bytes.size());
    const auto refusal = binary ? plistshape::checkBinary(bytes.constData(), bytes.size(), kMaxPropertyListDepth)
                                : plistshape::checkXml(bytes.constData(), bytes.size(), kMaxPropertyListDepth);
    if (refusal)
        return std::unexpected(*refusal);
    plist_t root = nullptr;
    if (binary)
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    else
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root)
        return std::unexpected(PropertyListError::malformed);
    return PlistHandle(root);
}

QVariant propertyListValue(plist_t node)
{
    return valueAt(node, 0);
}

std::expected<QVariant, PropertyListError> parsePropertyList(const QByteArray &bytes, qsizetype maxBytes)
{
    auto tree = parsePropertyListTree(bytes, maxBytes);
    if (!tree)
        return std::unexpected(tree.error());
    return propertyListValue(tree->get());
}

std::expected<QVariant, PropertyListError> readPropertyListFile(const QString &path, qsizetype maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(PropertyListError::unreadable);
    const QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(PropertyListError::unreadable);
    if (bytes.size() > maxBytes)
        return std::unexpected(PropertyListError::tooLarge);
    return parsePropertyList(bytes, maxBytes);
}

} // namespace rc::platform
