#include "storage/MediaSourceReference.h"

#include "core/FastThreadLocal.h"
#include "core/JsonMembers.h"
#include "platform/SharedText.h"

namespace rc {
namespace {

using R = MediaSourceReference;
constexpr auto kMembers = json::members<R>(json::required("libraryPath", &R::libraryPath),
                                           json::required("libraryName", &R::libraryName),
                                           json::required("matchType", &R::matchType),
                                           json::required("fileName", &R::fileName),
                                           json::required("sizeBytes", &R::sizeBytes),
                                           json::required("mediaType", &R::mediaType),
                                           json::withDefault("nleType", &R::nleType, NLEType::finalCutPro));

} // namespace

QJsonValue MediaSourceReference::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<MediaSourceReference> MediaSourceReference::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

void MediaSourceReference::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

namespace {

// The text read, as the one read before it when they are equal: a saved
// index names one library in every reference of its files.
void takeRepeated(QString &last, const QString &read, QString &field)
{
    if (read != last)
        last = read;
    field = last;
}

} // namespace

bool MediaSourceReference::readJson(json::PullReader &in, MediaSourceReference &out)
{
    // The library's path and name are read into buffers the thread keeps,
    // and each reference takes the texts of the reference before it where
    // they are the same: 50,000 references of one library were two
    // allocations each, and every later comparison of their library a walk
    // through memory of their own.
    thread_local MediaSourceReference scratch RC_FAST_THREAD_LOCAL;
    thread_local QString lastPath RC_FAST_THREAD_LOCAL;
    thread_local QString lastName RC_FAST_THREAD_LOCAL;
    clearKeepingTextBuffers(scratch, &R::libraryPath, &R::libraryName);
    if (!json::readJson<kMembers>(in, scratch))
        return false;
    takeRepeated(lastPath, scratch.libraryPath, out.libraryPath);
    takeRepeated(lastName, scratch.libraryName, out.libraryName);
    out.matchType = scratch.matchType;
    out.fileName = std::move(scratch.fileName);
    out.sizeBytes = scratch.sizeBytes;
    out.mediaType = scratch.mediaType;
    out.nleType = scratch.nleType;
    return true;
}

} // namespace rc
