#include "core/JsonCoding.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace rc::json {

QString DecodeError::toString() const
{
    static const char *names[] = {"invalid JSON", "missing key", "type mismatch", "corrupted value"};
    QString text = QString::fromLatin1(names[int(kind)]);
    if (!path.isEmpty())
        text += QStringLiteral(" at ") + path;
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text;
}

QString EncodeError::toString() const
{
    return path.isEmpty() ? detail : detail + QStringLiteral(" at ") + path;
}

DecodeError missingKey(const QString &path)
{
    return {DecodeError::Kind::MissingKey, path, {}};
}

DecodeError typeMismatch(const QString &path, const QString &expected)
{
    return {DecodeError::Kind::TypeMismatch, path, QStringLiteral("expected ") + expected};
}

DecodeError corrupted(const QString &path, const QString &detail)
{
    return {DecodeError::Kind::DataCorrupted, path, detail};
}

QString joinPath(const QString &path, const QString &key)
{
    return path.isEmpty() ? key : path + u'.' + key;
}

QString joinPath(const QString &path, qsizetype index)
{
    return path + u'[' + QString::number(index) + u']';
}

// ---- dates -------------------------------------------------------------------

QDateTime truncatedToSecond(const QDateTime &date)
{
    if (!date.isValid())
        return date;
    const qint64 ms = date.toMSecsSinceEpoch();
    const qint64 secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
}

QString dateText(const QDateTime &date)
{
    return truncatedToSecond(date).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

std::optional<QDateTime> parseDateText(const QString &text)
{
    // The internet date-time form: no fraction of a second, a zone that is
    // "Z" or a numeric offset.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(Z|([+-])(\d{2}):?(\d{2}))$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime result(date, time, Qt::UTC);
    if (m.captured(7) != QLatin1String("Z")) {
        const int hours = m.captured(9).toInt();
        const int minutes = m.captured(10).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int offset = (hours * 3600 + minutes * 60) * (m.captured(8) == QLatin1String("-") ? -1 : 1);
        result = result.addSecs(-offset);
    }
    return result;
}

// ---- UUIDs -------------------------------------------------------------------

QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuidText(const QString &text)
{
    if (text.size() != 36)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}

// ---- scalar codecs -----------------------------------------------------------

Decoded<bool> ValueCodec<bool>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isBool())
        return std::unexpected(typeMismatch(path, QStringLiteral("bool")));
    return v.toBool();
}

Decoded<qint64> ValueCodec<qint64>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isDouble())
        return std::unexpected(typeMismatch(path, QStringLiteral("integer")));
    // Qt keeps integers that fit 64 bits exactly; a JSON number with a
    // fraction, or beyond the range, is not an integer.
    const QVariant variant = v.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9.223372036854775808e18 || d >= 9.223372036854775808e18)
        return std::unexpected(corrupted(path, QStringLiteral("number is not a 64-bit integer")));
    return qint64(d);
}

Decoded<int> ValueCodec<int>::decode(const QJsonValue &v, const QString &path)
{
    auto wide = ValueCodec<qint64>::decode(v, path);
    if (!wide)
        return std::unexpected(wide.error());
    if (*wide < std::numeric_limits<int>::min() || *wide > std::numeric_limits<int>::max())
        return std::unexpected(corrupted(path, QStringLiteral("number does not fit")));
    return int(*wide);
}

Decoded<double> ValueCodec<double>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isDouble())
        return std::unexpected(typeMismatch(path, QStringLiteral("number")));
    return v.toDouble();
}

Decoded<QString> ValueCodec<QString>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isString())
        return std::unexpected(typeMismatch(path, QStringLiteral("string")));
    return v.toString();
}

Decoded<QDateTime> ValueCodec<QDateTime>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isString())
        return std::unexpected(typeMismatch(path, QStringLiteral("date string")));
    if (auto date = parseDateText(v.toString()))
        return *date;
    return std::unexpected(corrupted(path, QStringLiteral("date is not in ISO-8601 format")));
}

Decoded<QUuid> ValueCodec<QUuid>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isString())
        return std::unexpected(typeMismatch(path, QStringLiteral("UUID string")));
    if (auto uuid = parseUuidText(v.toString()))
        return *uuid;
    return std::unexpected(corrupted(path, QStringLiteral("attempted to decode UUID from invalid UUID string")));
}

Decoded<QByteArray> ValueCodec<QByteArray>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isString())
        return std::unexpected(typeMismatch(path, QStringLiteral("Base64 string")));
    auto result = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::unexpected(corrupted(path, QStringLiteral("encountered Data is not valid Base64")));
    return result.decoded;
}

Decoded<QUrl> ValueCodec<QUrl>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isString())
        return std::unexpected(typeMismatch(path, QStringLiteral("URL string")));
    const QUrl url(v.toString(), QUrl::StrictMode);
    if (v.toString().isEmpty() || !url.isValid())
        return std::unexpected(corrupted(path, QStringLiteral("invalid URL string")));
    return url;
}

QString fileURLText(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

std::optional<QString> parseFileURLText(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || !url.isLocalFile())
        return std::nullopt;
    QString path = url.toLocalFile();
    if (path.isEmpty() || !path.startsWith(u'/'))
        return std::nullopt;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

Decoded<FileURL> ValueCodec<FileURL>::decode(const QJsonValue &v, const QString &path)
{
    if (!v.isString())
        return std::unexpected(typeMismatch(path, QStringLiteral("URL string")));
    if (auto local = parseFileURLText(v.toString()))
        return FileURL{*local};
    return std::unexpected(corrupted(path, QStringLiteral("not a file URL")));
}

// ---- object reader -------------------------------------------------------------

ObjectReader::ObjectReader(const QJsonValue &value, QString path) : m_path(std::move(path))
{
    if (!value.isObject())
        m_error = typeMismatch(m_path, QStringLiteral("object"));
    else
        m_object = value.toObject();
}

// ---- the shared coder ------------------------------------------------------------

namespace {

std::optional<EncodeError> findNonFinite(const QJsonValue &value, const QString &path)
{
    switch (value.type()) {
    case QJsonValue::Double:
        if (!std::isfinite(value.toDouble()))
            return EncodeError{path, QStringLiteral("unable to encode a number that is not finite")};
        return std::nullopt;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            if (auto e = findNonFinite(array.at(i), joinPath(path, i)))
                return e;
        return std::nullopt;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (auto e = findNonFinite(it.value(), joinPath(path, it.key())))
                return e;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::expected<QByteArray, EncodeError> JSONEncoder::encodeJson(const QJsonValue &value) const
{
    if (auto error = findNonFinite(value, QString()))
        return std::unexpected(*error);
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A bare scalar at the top level: wrap and unwrap to reuse Qt's writer.
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

Decoded<QJsonValue> JSONDecoder::parse(const QByteArray &bytes) const
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        // Qt refuses bare scalars at the top level; accept them as JSON does.
        QJsonParseError inner{};
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + bytes + ']', &inner);
        if (inner.error == QJsonParseError::NoError && wrapped.array().size() == 1)
            return wrapped.array().at(0);
        return std::unexpected(DecodeError{DecodeError::Kind::InvalidJson, {},
                                           error.errorString() + QStringLiteral(" at offset ") +
                                               QString::number(error.offset)});
    }
    if (document.isArray())
        return QJsonValue(document.array());
    return QJsonValue(document.object());
}

const JSONEncoder &sharedJSONEncoder()
{
    static const JSONEncoder encoder;
    return encoder;
}

const JSONDecoder &sharedJSONDecoder()
{
    static const JSONDecoder decoder;
    return decoder;
}

} // namespace rc::json
