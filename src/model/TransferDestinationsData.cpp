#include "model/TransferDestinationsData.h"

#include "core/JsonMembers.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace rc {
namespace {

// The lists' shapes are checked whole; only their entries are forgiven one
// by one.
using D = TransferDestinationsData;
constexpr auto kMembers =
    json::members<D>(json::required("version", &D::version),
                     json::required("destinations", &D::destinations).entryByEntry(),
                     json::withDefault("externalDestinations", &D::externalDestinations).entryByEntry());

} // namespace

QJsonValue TransferDestinationsData::toJson() const
{
    // Whatever version was read, the current one is written.
    TransferDestinationsData written = *this;
    written.version = currentVersion;
    return json::toJson<kMembers>(written);
}

json::Decoded<TransferDestinationsData> TransferDestinationsData::fromJson(const QJsonValue &value,
                                                                           const QString &path,
                                                                           QList<json::DecodeError> *skipped)
{
    return json::fromJsonEachEntry<kMembers>(value, path, skipped);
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
