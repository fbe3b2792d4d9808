#include "model/AudioMetadata.h"

#include "core/JsonMembers.h"
#include "model/FiniteNumber.h"

namespace rc {
namespace {

using F = AudioMetadata::Fields;
constexpr auto kMembers = json::members<F>(
    json::required("duration", &F::duration),
    json::required("sampleRate", &F::sampleRate),
    json::required("channels", &F::channels),
    json::optional("bitRate", &F::bitRate),
    json::optional("codec", &F::codec),
    json::optional("bitDepth", &F::bitDepth));

} // namespace

AudioMetadata::AudioMetadata(Fields fields) : m_fields(std::move(fields))
{
    m_fields.duration = finiteOrZero(m_fields.duration);
}

QJsonValue AudioMetadata::toJson() const
{
    return json::toJson<kMembers>(m_fields);
}

json::Decoded<AudioMetadata> AudioMetadata::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJsonBuilding<kMembers, AudioMetadata>(value, path);
}

void AudioMetadata::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, m_fields);
}

bool AudioMetadata::readJson(json::PullReader &in, AudioMetadata &out)
{
    return json::readJsonBuilding<kMembers, AudioMetadata>(in, out);
}

} // namespace rc
