#pragma once

// The description of a record that is one of a few cases, named by a text
// member, each case with at most one member of its own (its payload):
//     {"type":"external","url":"file:///Volumes/Cache"}   {"type":"inLibrary"}
// From it the record's JSON forms are derived as from json::members
// (core/JsonMembers.h): json::toJson<D>, json::fromJson<D>, json::writeJson<D>,
// json::readJson<D>.
//
//     constexpr auto kForm = json::tagged<FCPCacheLocation>("type", "inLibrary",
//         json::variant("external", "url", &FCPCacheLocation::externalFolder,
//                       &FCPCacheLocation::external, json::asFileURL));
//
// A variant is the tag text, the payload's key, the record's accessor of the
// payload (a pointer, null when the record is another case) and the function
// that builds the record from it. A record that is none of the variants is
// written with the other tag ("inLibrary"). Reading: the tag is required
// text; a tag that names no variant (the other tag, or any text) reads as a
// default-built record; a variant's payload is required, and the members of
// the other variants are not looked at.

#include "core/JsonMembers.h"

namespace rc::json {

template<typename T, typename P, typename Make, typename Coder>
struct Variant {
    using Payload = P;
    using Coded = typename Coder::Coded;
    static constexpr bool kItself = std::is_same_v<Coder, AsItself<P>>;

    std::string_view tag;
    std::string_view key;
    const P *(T::*get)() const = nullptr;
    Make make{};

    static decltype(auto) toCoded(const P &value)
    {
        if constexpr (kItself)
            return (value);
        else
            return Coder::toCoded(value);
    }
    T build(Coded &&coded) const
    {
        if constexpr (kItself)
            return make(std::move(coded));
        else
            return make(Coder::fromCoded(std::move(coded)));
    }
};

template<typename T, typename P, typename Make, typename Coder = AsItself<P>>
constexpr auto variant(std::string_view tag, std::string_view key, const P *(T::*get)() const, Make make, Coder = {})
{
    return Variant<T, P, Make, Coder>{tag, key, get, make};
}

template<typename Record, typename... Vs>
class Tagged
{
public:
    using RecordType = Record;
    static constexpr size_t kCount = sizeof...(Vs);
    static constexpr size_t kNames = kCount + 1;

    std::string_view tagKey;
    std::string_view otherTag;
    std::tuple<Vs...> variants;
    // The tag key and the payload keys in key order; the tag's place in it,
    // and each variant's.
    std::array<std::string_view, kNames> sortedKeys{};
    size_t tagPlace = 0;
    std::array<size_t, kCount> payloadPlace{};
    // Whether a variant's payload key sorts before the tag key.
    std::array<bool, kCount> payloadFirst{};

    constexpr Tagged(std::string_view tag, std::string_view other, std::tuple<Vs...> list)
        : tagKey(tag), otherTag(other), variants(std::move(list))
    {
        const std::array<std::string_view, kCount> keys =
            std::apply([](const auto &...v) { return std::array<std::string_view, kCount>{v.key...}; }, variants);
        const std::array<std::string_view, kCount> tags =
            std::apply([](const auto &...v) { return std::array<std::string_view, kCount>{v.tag...}; }, variants);
        for (std::string_view text : tags)
            if (!detail::isPlainKey(text))
                throw "a tag is not plain ASCII";
        if (!detail::isPlainKey(otherTag) || !detail::isPlainKey(tagKey))
            throw "a tag is not plain ASCII";
        std::array<std::string_view, kNames> names{};
        names[0] = tagKey;
        for (size_t i = 0; i < kCount; ++i)
            names[i + 1] = keys[i];
        for (size_t i = 1; i < kNames; ++i)
            for (size_t j = i; j > 0 && names[j] < names[j - 1]; --j)
                std::swap(names[j], names[j - 1]);
        for (size_t k = 0; k < kNames; ++k)
            if (!detail::isPlainKey(names[k]) || (k > 0 && names[k] == names[k - 1]))
                throw "a key is not plain ASCII, or used twice";
        sortedKeys = names;
        for (size_t k = 0; k < kNames; ++k) {
            if (sortedKeys[k] == tagKey)
                tagPlace = k;
            for (size_t i = 0; i < kCount; ++i)
                if (sortedKeys[k] == keys[i])
                    payloadPlace[i] = k;
        }
        for (size_t i = 0; i < kCount; ++i)
            payloadFirst[i] = keys[i] < tagKey;
    }

    template<const auto &D>
    static QJsonValue encodeTree(const Record &record)
    {
        QJsonObject object;
        const bool written = std::apply([&](const auto &...v) {
            return ([&] {
                const auto *payload = (record.*v.get)();
                if (!payload)
                    return false;
                object.insert(detail::latin1(D.tagKey), QString(detail::latin1(v.tag)));
                object.insert(detail::latin1(v.key), ValueCodec<typename std::remove_cvref_t<decltype(v)>::Coded>::encode(
                                                         v.toCoded(*payload)));
                return true;
            }() || ...);
        }, D.variants);
        if (!written)
            object.insert(detail::latin1(D.tagKey), QString(detail::latin1(D.otherTag)));
        return object;
    }

    template<const auto &D>
    static Decoded<Record> decodeTree(const QJsonValue &value, const QString &path, QList<SkippedEntry> *)
    {
        ObjectReader reader(value, path);
        const QString tag = reader.required<QString>(detail::latin1(D.tagKey));
        if (!reader.ok())
            return std::unexpected(reader.error());
        std::optional<Decoded<Record>> decoded;
        std::apply([&](const auto &...v) {
            (void)([&] {
                if (tag != detail::latin1(v.tag))
                    return false;
                using Coded = typename std::remove_cvref_t<decltype(v)>::Coded;
                auto payload = reader.required<Coded>(detail::latin1(v.key));
                decoded.emplace(reader.finish(v.build(std::move(payload))));
                return true;
            }() || ...);
        }, D.variants);
        if (decoded)
            return std::move(*decoded);
        return Record{};
    }

    template<const auto &D>
    static void writeStream(StreamWriter &out, const Record &record)
    {
        out.append('{');
        const bool written = [&]<size_t... I>(std::index_sequence<I...>) {
            return ([&] {
                const auto &v = std::get<I>(D.variants);
                const auto *payload = (record.*v.get)();
                if (!payload)
                    return false;
                using Coded = typename std::remove_cvref_t<decltype(v)>::Coded;
                const auto payloadMember = [&] {
                    detail::writeKey(out, v.key);
                    StreamCodec<Coded>::write(out, v.toCoded(*payload));
                };
                if constexpr (D.payloadFirst[I]) {
                    payloadMember();
                    out.append(',');
                    writeTag(out, D.tagKey, v.tag);
                } else {
                    writeTag(out, D.tagKey, v.tag);
                    out.append(',');
                    payloadMember();
                }
                return true;
            }() || ...);
        }(std::make_index_sequence<kCount>{});
        if (!written)
            writeTag(out, D.tagKey, D.otherTag);
        out.append('}');
    }

    // Each payload is read as it comes ("type" may follow it), and whether it
    // decoded matters only once the tag is known.
    template<const auto &D>
    static bool readStream(PullReader &in, Record &record)
    {
        MemberReader reader(in, D.sortedKeys);
        QString tag;
        std::tuple<std::optional<typename Vs::Coded>...> payloads;
        while (reader.next()) {
            const size_t place = size_t(reader.index());
            if (place == D.tagPlace) {
                reader.required(tag);
                continue;
            }
            [&]<size_t... I>(std::index_sequence<I...>) {
                (void)((place == D.payloadPlace[I] && (attempt(reader, std::get<I>(payloads)), true)) || ...);
            }(std::make_index_sequence<kCount>{});
        }
        if (!reader.finish(quint64(1) << D.tagPlace))
            return false;
        return [&]<size_t... I>(std::index_sequence<I...>) {
            bool ok = true;
            const bool named = ([&] {
                const auto &v = std::get<I>(D.variants);
                if (tag != detail::latin1(v.tag))
                    return false;
                auto &payload = std::get<I>(payloads);
                if (payload)
                    record = v.build(std::move(*payload));
                else
                    ok = false;
                return true;
            }() || ...);
            if (!named)
                record = Record{};
            return ok;
        }(std::make_index_sequence<kCount>{});
    }

private:
    template<typename C>
    static void attempt(MemberReader &reader, std::optional<C> &payload)
    {
        C value{};
        if (reader.attempt(value))
            payload = std::move(value);
        else
            payload.reset();
    }
    static void writeTag(StreamWriter &out, std::string_view key, std::string_view tag)
    {
        detail::writeKey(out, key);
        out.writePlainAscii(detail::latin1(tag));
    }
};

template<typename Record, typename... Vs>
constexpr auto tagged(std::string_view tagKey, std::string_view otherTag, Vs... variants)
{
    return Tagged<Record, Vs...>(tagKey, otherTag, std::tuple<Vs...>(variants...));
}

} // namespace rc::json
