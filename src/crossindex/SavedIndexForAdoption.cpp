#include "crossindex/SavedIndexForAdoption.h"

#include "core/JsonMembers.h"
#include "core/JsonStreamCodec.h"
#include "core/StoreFile.h"

#include <QJsonObject>

namespace rc::json {

// The keys of an object of lists, each list skipped unread.
template<>
struct ValueCodec<SavedIndexForAdoption::Keys> {
    static Decoded<SavedIndexForAdoption::Keys> decode(const QJsonValue &v, const QString &path)
    {
        if (!v.isObject())
            return std::unexpected(typeMismatch(path, QStringLiteral("object")));
        const QJsonObject object = v.toObject();
        SavedIndexForAdoption::Keys out;
        out.ends.reserve(object.size());
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isArray())
                return std::unexpected(typeMismatch(joinPath(path, it.key()), QStringLiteral("array")));
            out.append(it.key().toUtf8());
        }
        return out;
    }
};

template<>
struct StreamCodec<SavedIndexForAdoption::Keys> {
    static bool read(PullReader &in, SavedIndexForAdoption::Keys &out)
    {
        if (!in.beginObject())
            return false;
        SavedIndexForAdoption::Keys keys;
        bool ok = true;
        bool first = true;
        QByteArrayView key;
        while (in.nextMember(first, key)) {
            if (ok && in.peek() == PullReader::Kind::Array)
                keys.append(key);
            else
                ok = false;
            in.skipValue();
        }
        if (!ok || in.syntaxError())
            return false;
        out = std::move(keys);
        return true;
    }
};

template<>
struct ValueCodec<SavedIndexForAdoption::StableKeys> {
    static Decoded<SavedIndexForAdoption::StableKeys> decode(const QJsonValue &v, const QString &path)
    {
        auto index = ValueCodec<MediaSourceReferenceIndex>::decode(v, path);
        if (!index)
            return std::unexpected(index.error());
        return SavedIndexForAdoption::StableKeys{std::move(*index)};
    }
};

template<>
struct StreamCodec<SavedIndexForAdoption::StableKeys> {
    static bool read(PullReader &in, SavedIndexForAdoption::StableKeys &out)
    {
        return StreamCodec<MediaSourceReferenceIndex>::read(in, out.index);
    }
};

} // namespace rc::json

namespace rc {
namespace {

using S = SavedIndexForAdoption;
constexpr auto kMembers = json::members<S>(json::required("primaryIndex", &S::primaryIndex),
                                           json::required("stableKeyIndex", &S::stableKeyIndex),
                                           json::required("snapshotHash", &S::snapshotHash),
                                           json::required("storedAt", &S::storedAt));

} // namespace

json::Decoded<SavedIndexForAdoption> SavedIndexForAdoption::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

bool SavedIndexForAdoption::readJson(json::PullReader &in, SavedIndexForAdoption &out)
{
    return json::readJson<kMembers>(in, out);
}

std::optional<SavedIndexForAdoption> SavedIndexForAdoption::read(const QString &path)
{
    const auto content = readStoreFile(path);
    if (!content || !content->exists)
        return std::nullopt;
    json::PullReader in(content->bytes);
    SavedIndexForAdoption saved;
    if (readJson(in, saved) && in.atEnd())
        return saved;
    // What the streaming reader does not take (the few lenient forms Qt's
    // parser accepts) is read through the tree, as every store file is.
    const auto tree = json::PullReader::treeOf(content->bytes.constData(),
                                               content->bytes.constData() + content->bytes.size());
    if (!tree)
        return std::nullopt;
    auto decoded = fromJson(*tree, QString());
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

} // namespace rc
