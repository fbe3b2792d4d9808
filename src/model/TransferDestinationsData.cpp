#include "model/TransferDestinationsData.h"

#include "model/EntryListDecoding.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace rc {

QJsonValue TransferDestinationsData::toJson() const
{
    return json::ObjectWriter()
        .put("version", currentVersion)
        .put("destinations", destinations)
        .put("externalDestinations", externalDestinations);
}

json::Decoded<TransferDestinationsData> TransferDestinationsData::fromJson(const QJsonValue &value,
                                                                           const QString &path,
                                                                           QList<json::DecodeError> *skipped)
{
    json::ObjectReader r(value, path);
    TransferDestinationsData data;
    data.version = r.required<qint64>("version");
    // The lists' shapes are still checked whole: only their entries are
    // forgiven one by one.
    const QJsonArray destinations = requiredEntryArray(r, QStringLiteral("destinations"));
    QJsonArray external;
    if (r.has(QStringLiteral("externalDestinations")))
        external = requiredEntryArray(r, QStringLiteral("externalDestinations"));
    if (!r.ok())
        return std::unexpected(r.error());
    data.destinations = TransferDestination::decodeList(destinations, json::joinPath(path, "destinations"), skipped);
    data.externalDestinations =
        Page3ExternalDestination::decodeList(external, json::joinPath(path, "externalDestinations"), skipped);
    return data;
}

QByteArray TransferDestinationsData::encodedFile() const
{
    return QJsonDocument(toJson().toObject()).toJson(QJsonDocument::Compact);
}

json::Decoded<TransferDestinationsData> TransferDestinationsData::decodeFile(const QByteArray &bytes,
                                                                             QList<json::DecodeError> *skipped)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(json::DecodeError{json::DecodeError::Kind::InvalidJson, QString(), error.errorString()});
    const QJsonValue root = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    return fromJson(root, QString(), skipped);
}

} // namespace rc
