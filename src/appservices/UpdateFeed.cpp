#include "appservices/UpdateFeed.h"

#include "appservices/WebUrl.h"
#include "core/JsonMembers.h"

#include <QVersionNumber>

#include <optional>

namespace rc {
namespace {

// The whole text must be the dotted numbers: "1.2" yes, "1.2beta" no.
std::optional<QVersionNumber> parseVersion(const QString &text)
{
    qsizetype suffix = 0;
    const QVersionNumber version = QVersionNumber::fromString(text, &suffix);
    if (version.isNull() || suffix != text.size())
        return std::nullopt;
    // "1.2" and "1.2.0" are one version.
    return version.normalized();
}

constexpr auto kMembers =
    json::members<UpdateFeed>(json::required("version", &UpdateFeed::version), json::required("url", &UpdateFeed::url));

UpdateCheckResult failed(QString why)
{
    UpdateCheckResult result;
    result.outcome = UpdateCheckResult::Outcome::failed;
    result.failure = std::move(why);
    return result;
}

} // namespace

QJsonValue UpdateFeed::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<UpdateFeed> UpdateFeed::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

UpdateCheckResult evaluateUpdateFeed(const QByteArray &body, const QString &currentVersion)
{
    const auto feed = json::sharedJSONDecoder().decode<UpdateFeed>(body);
    if (!feed)
        return failed(QStringLiteral("the version feed is unreadable: ") + feed.error().toString());
    const auto latest = parseVersion(feed->version);
    if (!latest)
        return failed(QStringLiteral("the version feed names no version: ") + feed->version);
    const auto running = parseVersion(currentVersion);
    if (!running)
        return failed(QStringLiteral("the running version is unknown"));

    UpdateCheckResult result;
    result.latestVersion = feed->version;
    if (QVersionNumber::compare(*latest, *running) <= 0) {
        result.outcome = UpdateCheckResult::Outcome::upToDate;
        return result;
    }
    const std::optional<QUrl> page = webUrl(feed->url);
    if (!page)
        return failed(QStringLiteral("the version feed gives no web page for ") + feed->version);
    result.outcome = UpdateCheckResult::Outcome::updateAvailable;
    result.pageUrl = *page;
    return result;
}

} // namespace rc
