#include "platform/KeyedArchive.h"
#include "platform/AppleEpoch.h"

#include "platform/PropertyList.h"

#include <plist/plist.h>

#include <QHash>
#include <QTimeZone>

#include <cmath>
#include <cstring>

namespace rc::platform {

// ---- ArchivedValue ----------------------------------------------------------

ArchivedValue ArchivedValue::fromBool(bool value)
{
    return holding<bool>(value);
}

ArchivedValue ArchivedValue::fromInteger(qint64 value)
{
    return holding<qint64>(value);
}

ArchivedValue ArchivedValue::fromReal(double value)
{
    return holding<double>(value);
}

ArchivedValue ArchivedValue::fromString(const QString &value)
{
    return holding<QString>(value);
}

ArchivedValue ArchivedValue::fromData(const QByteArray &value)
{
    return holding<QByteArray>(value);
}

ArchivedValue ArchivedValue::fromDate(const QDateTime &value)
{
    return holding<QDateTime>(value.toUTC());
}

ArchivedValue ArchivedValue::fromUrl(const QUrl &value)
{
    return holding<QUrl>(value);
}

ArchivedValue ArchivedValue::fromUuid(const QUuid &value)
{
    return holding<QUuid>(value);
}

ArchivedValue ArchivedValue::fromArray(QList<ArchivedValue> elements)
{
    return holding<Array>(std::make_shared<const QList<ArchivedValue>>(std::move(elements)));
}

ArchivedValue ArchivedValue::fromDictionary(QList<ArchivedEntry> entries)
{
    return holding<Entries>(std::make_shared<const QList<ArchivedEntry>>(std::move(entries)));
}

ArchivedValue ArchivedValue::fromStringKeyed(const QList<std::pair<QString, ArchivedValue>> &entries)
{
    QList<ArchivedEntry> list;
    list.reserve(entries.size());
    for (const auto &[key, value] : entries)
        list.append(ArchivedEntry{fromString(key), value});
    return fromDictionary(std::move(list));
}

namespace {
template<typename T, typename Variant>
std::optional<T> payload(const Variant &variant)
{
    if (const T *value = std::get_if<T>(&variant))
        return *value;
    return std::nullopt;
}
} // namespace

std::optional<bool> ArchivedValue::toBool() const { return payload<bool>(m_value); }
std::optional<qint64> ArchivedValue::toInteger() const { return payload<qint64>(m_value); }
std::optional<double> ArchivedValue::toReal() const { return payload<double>(m_value); }
std::optional<QString> ArchivedValue::toString() const { return payload<QString>(m_value); }
std::optional<QByteArray> ArchivedValue::toData() const { return payload<QByteArray>(m_value); }
std::optional<QDateTime> ArchivedValue::toDate() const { return payload<QDateTime>(m_value); }
std::optional<QUrl> ArchivedValue::toUrl() const { return payload<QUrl>(m_value); }
std::optional<QUuid> ArchivedValue::toUuid() const { return payload<QUuid>(m_value); }

const QList<ArchivedValue> &ArchivedValue::arrayElements() const
{
    static const QList<ArchivedValue> none;
    const Array *array = std::get_if<Array>(&m_value);
    return array && *array ? **array : none;
}

const QList<ArchivedEntry> &ArchivedValue::dictionaryEntries() const
{
    static const QList<ArchivedEntry> none;
    const Entries *entries = std::get_if<Entries>(&m_value);
    return entries && *entries ? **entries : none;
}

const ArchivedValue *ArchivedValue::value(const QString &key) const
{
    const QList<ArchivedEntry> &entries = dictionaryEntries();
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const std::optional<QString> text = it->key.toString();
        if (text && *text == key)
            return &it->value;
    }
    return nullptr;
}

bool ArchivedValue::operator==(const ArchivedValue &other) const
{
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::array:
        return arrayElements() == other.arrayElements();
    case Kind::dictionary:
        return dictionaryEntries() == other.dictionaryEntries();
    default:
        return m_value == other.m_value;
    }
}

QString keyedArchiveErrorText(KeyedArchiveError error)
{
    switch (error) {
    case KeyedArchiveError::tooLarge: return QStringLiteral("archive too large");
    case KeyedArchiveError::notPropertyList: return QStringLiteral("not a property list");
    case KeyedArchiveError::notKeyedArchive: return QStringLiteral("not a keyed archive");
    case KeyedArchiveError::badReference: return QStringLiteral("reference out of range");
    case KeyedArchiveError::cycle: return QStringLiteral("cyclic reference");
    case KeyedArchiveError::tooDeep: return QStringLiteral("nesting too deep");
    case KeyedArchiveError::tooManySteps: return QStringLiteral("too many objects");
    case KeyedArchiveError::disallowedClass: return QStringLiteral("class not allowed");
    case KeyedArchiveError::malformedObject: return QStringLiteral("malformed object");
    case KeyedArchiveError::nilRoot: return QStringLiteral("nil root object");
    }
    return QStringLiteral("unknown error");
}

QSet<QString> keyedArchiveFoundationClasses()
{
    return {QStringLiteral("NSString"),     QStringLiteral("NSMutableString"),
            QStringLiteral("NSNumber"),     QStringLiteral("NSData"),
            QStringLiteral("NSMutableData"), QStringLiteral("NSDate"),
            QStringLiteral("NSArray"),      QStringLiteral("NSMutableArray"),
            QStringLiteral("NSDictionary"), QStringLiteral("NSMutableDictionary"),
            QStringLiteral("NSURL"),        QStringLiteral("NSUUID"),
            QStringLiteral("NSNull")};
}

// ---- Decoder ----------------------------------------------------------------

namespace {

constexpr double kAppleEpochOffset = double(kAppleEpochOffsetSeconds);

// A UID in either form: binary plists have a UID node, XML ones a dictionary
// whose only entry is "CF$UID" with an integer.
std::optional<quint64> uidValue(plist_t node)
{
    if (!node)
        return std::nullopt;
    if (PLIST_IS_UID(node)) {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return value;
    }
    if (PLIST_IS_DICT(node) && plist_dict_get_size(node) == 1) {
        plist_t inner = plist_dict_get_item(node, "CF$UID");
        if (inner && PLIST_IS_UINT(inner)) {
            uint64_t value = 0;
            plist_get_uint_val(inner, &value);
            return value;
        }
    }
    return std::nullopt;
}

std::optional<QString> stringNode(plist_t node)
{
    if (!node || !PLIST_IS_STRING(node))
        return std::nullopt;
    uint64_t length = 0;
    const char *text = plist_get_string_ptr(node, &length);
    if (!text)
        return QString();
    return QString::fromUtf8(text, qsizetype(length));
}

QByteArray dataNode(plist_t node)
{
    uint64_t length = 0;
    const char *bytes = plist_get_data_ptr(node, &length);
    return bytes ? QByteArray(bytes, qsizetype(length)) : QByteArray();
}

class Decoder
{
public:
    Decoder(plist_t objects, const KeyedArchiveOptions &options)
        : m_objects(objects), m_count(plist_array_get_size(objects)), m_options(options)
    {
    }

    std::expected<ArchivedValue, KeyedArchiveError> decodeUid(quint64 uid, int depth)
    {
        if (uid >= m_count)
            return std::unexpected(KeyedArchiveError::badReference);
        if (uid == 0)
            return std::unexpected(KeyedArchiveError::nilRoot); // nil where an object is required
        if (const auto done = m_memo.constFind(uid); done != m_memo.cend()) {
            // A shared object costs its whole expanded size again: the result
            // is a tree, and whoever walks it walks every copy.
            m_steps += done->size;
            if (m_steps > m_options.maxSteps)
                return std::unexpected(KeyedArchiveError::tooManySteps);
            return done->value;
        }
        if (m_onPath.contains(uid))
            return std::unexpected(KeyedArchiveError::cycle);
        if (depth > m_options.maxDepth)
            return std::unexpected(KeyedArchiveError::tooDeep);
        const qsizetype before = m_steps;
        if (++m_steps > m_options.maxSteps)
            return std::unexpected(KeyedArchiveError::tooManySteps);

        m_onPath.insert(uid);
        auto result = decodeObject(plist_array_get_item(m_objects, uint32_t(uid)), depth);
        m_onPath.remove(uid);
        if (result)
            m_memo.insert(uid, Memo{*result, m_steps - before});
        return result;
    }

private:
    bool allowed(const QString &className) const
    {
        if (m_options.allowedClasses.contains(className))
            return true;
        // The mutable string and data classes are archived in a form of their
        // own but decode to the same value; every other mutable class is
        // stored exactly like its immutable one and must be named itself.
        if (className == QLatin1String("NSMutableString"))
            return m_options.allowedClasses.contains(QStringLiteral("NSString"));
        if (className == QLatin1String("NSMutableData"))
            return m_options.allowedClasses.contains(QStringLiteral("NSData"));
        return false;
    }

    std::expected<ArchivedValue, KeyedArchiveError> bare(const char *className, ArchivedValue value) const
    {
        if (!allowed(QString::fromLatin1(className)))
            return std::unexpected(KeyedArchiveError::disallowedClass);
        return value;
    }

    std::expected<ArchivedValue, KeyedArchiveError> decodeObject(plist_t node, int depth)
    {
        if (!node)
            return std::unexpected(KeyedArchiveError::badReference);
        switch (plist_get_node_type(node)) {
        case PLIST_STRING:
            return bare("NSString", ArchivedValue::fromString(stringNode(node).value_or(QString())));
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // libplist hands every integer back as its 64-bit pattern.
            return bare("NSNumber", ArchivedValue::fromInteger(qint64(value)));
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return bare("NSNumber", ArchivedValue::fromReal(value));
        }
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return bare("NSNumber", ArchivedValue::fromBool(value != 0));
        }
        case PLIST_DATA:
            return bare("NSData", ArchivedValue::fromData(dataNode(node)));
        case PLIST_DATE: {
            int32_t seconds = 0;
            int32_t micros = 0;
            plist_get_date_val(node, &seconds, &micros);
            const qint64 ms = qint64((kAppleEpochOffset + seconds) * 1000.0) + micros / 1000;
            return bare("NSDate", ArchivedValue::fromDate(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)));
        }
        case PLIST_DICT:
            return decodeClassed(node, depth);
        default:
            return std::unexpected(KeyedArchiveError::malformedObject);
        }
    }

    std::optional<QString> classNameOf(plist_t object) const
    {
        const std::optional<quint64> classUid = uidValue(plist_dict_get_item(object, "$class"));
        if (!classUid || *classUid == 0 || *classUid >= m_count)
            return std::nullopt;
        plist_t description = plist_array_get_item(m_objects, uint32_t(*classUid));
        if (!description || !PLIST_IS_DICT(description))
            return std::nullopt;
        return stringNode(plist_dict_get_item(description, "$classname"));
    }

    std::expected<ArchivedValue, KeyedArchiveError> decodeClassed(plist_t object, int depth)
    {
        if (uidValue(object))
            return std::unexpected(KeyedArchiveError::malformedObject); // a UID is no object
        if (!plist_dict_get_item(object, "$class"))
            return std::unexpected(KeyedArchiveError::malformedObject);
        const std::optional<QString> className = classNameOf(object);
        if (!className)
            return std::unexpected(KeyedArchiveError::badReference);
        if (!allowed(*className))
            return std::unexpected(KeyedArchiveError::disallowedClass);

        const QString &name = *className;
        if (name == QLatin1String("NSArray") || name == QLatin1String("NSMutableArray"))
            return decodeArray(object, depth);
        if (name == QLatin1String("NSDictionary") || name == QLatin1String("NSMutableDictionary"))
            return decodeDictionary(object, depth);
        if (name == QLatin1String("NSString") || name == QLatin1String("NSMutableString"))
            return decodeString(object, depth);
        if (name == QLatin1String("NSData") || name == QLatin1String("NSMutableData"))
            return decodeData(object);
        if (name == QLatin1String("NSDate"))
            return decodeDate(object);
        if (name == QLatin1String("NSUUID"))
            return decodeUuid(object);
        if (name == QLatin1String("NSURL"))
            return decodeUrl(object, depth);
        if (name == QLatin1String("NSNull"))
            return ArchivedValue();
        // Allowed by the caller but not a class this decoder understands:
        // never decoded generically.
        return std::unexpected(KeyedArchiveError::disallowedClass);
    }

    // The UIDs of an "NS.keys" / "NS.objects" array.
    std::expected<QList<quint64>, KeyedArchiveError> uidArray(plist_t node) const
    {
        if (!node || !PLIST_IS_ARRAY(node))
            return std::unexpected(KeyedArchiveError::malformedObject);
        const uint32_t size = plist_array_get_size(node);
        QList<quint64> uids;
        uids.reserve(size);
        for (uint32_t i = 0; i < size; ++i) {
            const std::optional<quint64> uid = uidValue(plist_array_get_item(node, i));
            if (!uid)
                return std::unexpected(KeyedArchiveError::badReference);
            uids.append(*uid);
        }
        return uids;
    }

    std::expected<ArchivedValue, KeyedArchiveError> decodeArray(plist_t object, int depth)
    {
        const auto uids = uidArray(plist_dict_get_item(object, "NS.objects"));
        if (!uids)
            return std::unexpected(uids.error());
        QList<ArchivedValue> elements;
        elements.reserve(uids->size());
        for (const quint64 uid : *uids) {
            auto element = decodeMember(uid, depth);
            if (!element)
                return std::unexpected(element.error());
            elements.append(std::move(*element));
        }
        return ArchivedValue::fromArray(std::move(elements));
    }

    std::expected<ArchivedValue, KeyedArchiveError> decodeDictionary(plist_t object, int depth)
    {
        const auto keys = uidArray(plist_dict_get_item(object, "NS.keys"));
        if (!keys)
            return std::unexpected(keys.error());
        const auto values = uidArray(plist_dict_get_item(object, "NS.objects"));
        if (!values)
            return std::unexpected(values.error());
        if (keys->size() != values->size())
            return std::unexpected(KeyedArchiveError::malformedObject);
        QList<ArchivedEntry> entries;
        entries.reserve(keys->size());
        for (qsizetype i = 0; i < keys->size(); ++i) {
            auto key = decodeMember(keys->at(i), depth);
            if (!key)
                return std::unexpected(key.error());
            auto value = decodeMember(values->at(i), depth);
            if (!value)
                return std::unexpected(value.error());
            entries.append(ArchivedEntry{std::move(*key), std::move(*value)});
        }
        return ArchivedValue::fromDictionary(std::move(entries));
    }

    // A member of a collection: nil is not a legal member.
    std::expected<ArchivedValue, KeyedArchiveError> decodeMember(quint64 uid, int depth)
    {
        if (uid == 0)
            return std::unexpected(KeyedArchiveError::malformedObject);
        return decodeUid(uid, depth + 1);
    }

    std::expected<ArchivedValue, KeyedArchiveError> decodeString(plist_t object, int depth)
    {
        plist_t field = plist_dict_get_item(object, "NS.string");
        if (const std::optional<QString> text = stringNode(field))
            return ArchivedValue::fromString(*text);
        // Some archivers store the text as a reference.
        if (const std::optional<quint64> uid = uidValue(field); uid && *uid != 0) {
            auto value = decodeUid(*uid, depth + 1);
            if (value && value->isString())
                return value;
            if (!value)
                return value;
        }
        return std::unexpected(KeyedArchiveError::malformedObject);
    }

    std::expected<ArchivedValue, KeyedArchiveError> decodeData(plist_t object) const
    {
        plist_t field = plist_dict_get_item(object, "NS.data");
        if (!field || !PLIST_IS_DATA(field))
            return std::unexpected(KeyedArchiveError::malformedObject);
        return ArchivedValue::fromData(dataNode(field));
    }

    std::expected<ArchivedValue, KeyedArchiveError> decodeDate(plist_t object) const
    {
        plist_t field = plist_dict_get_item(object, "NS.time");
        double seconds = 0;
        if (field && PLIST_IS_REAL(field)) {
            plist_get_real_val(field, &seconds);
        } else if (field && PLIST_IS_UINT(field)) {
            uint64_t raw = 0;
            plist_get_uint_val(field, &raw);
            seconds = double(qint64(raw));
        } else {
            return std::unexpected(KeyedArchiveError::malformedObject);
        }
        const double ms = std::round((seconds + kAppleEpochOffset) * 1000.0);
        // Far beyond any real date, and beyond what QDateTime represents.
        if (!std::isfinite(ms) || std::fabs(ms) > 1e17)
            return std::unexpected(KeyedArchiveError::malformedObject);
        return ArchivedValue::fromDate(QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC));
    }

    std::expected<ArchivedValue, KeyedArchiveError> decodeUuid(plist_t object) const
    {
        plist_t field = plist_dict_get_item(object, "NS.uuidbytes");
        if (!field || !PLIST_IS_DATA(field))
            return std::unexpected(KeyedArchiveError::malformedObject);
        const QByteArray bytes = dataNode(field);
        if (bytes.size() != 16)
            return std::unexpected(KeyedArchiveError::malformedObject);
        return ArchivedValue::fromUuid(QUuid::fromRfc4122(bytes));
    }

    std::expected<ArchivedValue, KeyedArchiveError> decodeUrl(plist_t object, int depth)
    {
        const std::optional<quint64> relativeUid = uidValue(plist_dict_get_item(object, "NS.relative"));
        if (!relativeUid || *relativeUid == 0)
            return std::unexpected(KeyedArchiveError::malformedObject);
        auto relative = decodeUid(*relativeUid, depth + 1);
        if (!relative)
            return relative;
        if (!relative->isString())
            return std::unexpected(KeyedArchiveError::malformedObject);
        const QUrl relativeUrl(*relative->toString());

        plist_t baseField = plist_dict_get_item(object, "NS.base");
        const std::optional<quint64> baseUid = baseField ? uidValue(baseField) : std::optional<quint64>(0);
        if (!baseUid)
            return std::unexpected(KeyedArchiveError::badReference);
        if (*baseUid == 0)
            return ArchivedValue::fromUrl(relativeUrl);
        auto base = decodeUid(*baseUid, depth + 1);
        if (!base)
            return base;
        const std::optional<QUrl> baseUrl = base->toUrl();
        if (!baseUrl)
            return std::unexpected(KeyedArchiveError::malformedObject);
        return ArchivedValue::fromUrl(baseUrl->resolved(relativeUrl));
    }

    plist_t m_objects;
    quint64 m_count;
    const KeyedArchiveOptions &m_options;
    struct Memo {
        ArchivedValue value;
        qsizetype size = 0; // nodes of the expanded tree
    };
    QHash<quint64, Memo> m_memo;
    QSet<quint64> m_onPath;
    qsizetype m_steps = 0;
};

} // namespace

std::expected<ArchivedValue, KeyedArchiveError> decodeKeyedArchive(const QByteArray &bytes,
                                                                  const KeyedArchiveOptions &options)
{
    if (bytes.size() > options.maxBytes)
        return std::unexpected(KeyedArchiveError::tooLarge);
    auto tree = parsePropertyListTree(bytes, options.maxBytes);
    if (!tree) {
        return std::unexpected(tree.error() == PropertyListError::tooLarge ? KeyedArchiveError::tooLarge
                                                                           : KeyedArchiveError::notPropertyList);
    }
    plist_t root = tree->get();
    if (!PLIST_IS_DICT(root))
        return std::unexpected(KeyedArchiveError::notKeyedArchive);

    const std::optional<QString> archiver = stringNode(plist_dict_get_item(root, "$archiver"));
    plist_t version = plist_dict_get_item(root, "$version");
    uint64_t versionValue = 0;
    if (version && PLIST_IS_UINT(version))
        plist_get_uint_val(version, &versionValue);
    plist_t objects = plist_dict_get_item(root, "$objects");
    plist_t top = plist_dict_get_item(root, "$top");
    if (archiver != QLatin1String("NSKeyedArchiver") || versionValue != 100000 || !objects
        || !PLIST_IS_ARRAY(objects) || !top || !PLIST_IS_DICT(top))
        return std::unexpected(KeyedArchiveError::notKeyedArchive);
    // Element 0 is "$null"; an archive without it has no nil to point at.
    const std::optional<QString> null = stringNode(plist_array_get_item(objects, 0));
    if (null != QLatin1String("$null"))
        return std::unexpected(KeyedArchiveError::notKeyedArchive);

    const QByteArray topKey = options.topKey.toUtf8();
    const std::optional<quint64> rootUid = uidValue(plist_dict_get_item(top, topKey.constData()));
    if (!rootUid)
        return std::unexpected(KeyedArchiveError::notKeyedArchive);
    if (*rootUid == 0)
        return std::unexpected(KeyedArchiveError::nilRoot);

    Decoder decoder(objects, options);
    return decoder.decodeUid(*rootUid, 0);
}

} // namespace rc::platform
