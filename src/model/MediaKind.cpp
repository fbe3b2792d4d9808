#include "model/MediaKind.h"

#include "core/MediaExtensions.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <vector>
#include <utility>

namespace rc {

std::optional<MediaKind> mediaKindForExtension(const QString &extension)
{
    const QString ext = extension.toLower();
    if (videoExtensions().contains(ext))
        return MediaKind::video;
    if (audioExtensions().contains(ext))
        return MediaKind::audio;
    if (imageExtensions().contains(ext))
        return MediaKind::image;
    return std::nullopt;
}

namespace {

// A text's unit as a number: an ASCII character is one unit in UTF-16 and
// in UTF-8 alike.
char16_t unitAt(QStringView text, size_t i)
{
    return text[qsizetype(i)].unicode();
}

char16_t unitAt(std::string_view text, size_t i)
{
    return char16_t(static_cast<unsigned char>(text[i]));
}

// An extension's characters, lower-cased, seven bits each from the lowest
// on, and its length above them: every member of the sets is ASCII of at
// most eight characters, so each has a number of its own, and a file's
// extension is looked up without a string or a hash of one. None for an
// extension that is longer or not ASCII.
template<typename Text>
std::optional<quint64> packedLowerCaseExtension(Text extension)
{
    if (extension.size() > 8)
        return std::nullopt;
    quint64 packed = 0;
    for (size_t i = 0; i < size_t(extension.size()); ++i) {
        char16_t c = unitAt(extension, i);
        if (c >= 0x80)
            return std::nullopt;
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        packed |= quint64(c) << (7 * i);
    }
    return packed | (quint64(extension.size()) << 56);
}

// The sets as one table in one order of precedence (video over audio over
// image), open-addressed by the packed extension: the walk asks it for
// every listed name, and a search through a sorted list cost a branch the
// processor could not foresee at each of its steps. An empty slot holds 0,
// which no extension packs to (its length is above its characters).
class PackedKinds
{
public:
    PackedKinds()
    {
        QHash<quint64, MediaKind> byExtension;
        for (const auto &[set, kind] : {std::pair{&imageExtensions(), MediaKind::image},
                                        std::pair{&audioExtensions(), MediaKind::audio},
                                        std::pair{&videoExtensions(), MediaKind::video}})
            for (const QString &extension : *set)
                if (const std::optional<quint64> packed = packedLowerCaseExtension(QStringView(extension)))
                    byExtension.insert(*packed, kind); // video over audio over image
        // At most a quarter full: a probe rarely goes past its first slot.
        while ((size_t(1) << m_bits) < size_t(byExtension.size()) * 4)
            ++m_bits;
        m_slots.assign(size_t(1) << m_bits, Slot{});
        for (auto it = byExtension.cbegin(); it != byExtension.cend(); ++it) {
            size_t at = slotOf(it.key());
            while (m_slots[at].extension != 0)
                at = (at + 1) & (m_slots.size() - 1);
            m_slots[at] = {it.key(), it.value()};
        }
    }

    std::optional<MediaKind> find(quint64 packed) const
    {
        if (packed == 0)
            return std::nullopt;
        for (size_t at = slotOf(packed);; at = (at + 1) & (m_slots.size() - 1)) {
            const Slot &slot = m_slots[at];
            if (slot.extension == packed)
                return slot.kind;
            if (slot.extension == 0)
                return std::nullopt;
        }
    }

private:
    struct Slot {
        quint64 extension = 0;
        MediaKind kind = MediaKind::video;
    };

    size_t slotOf(quint64 packed) const { return size_t((packed * 0x9E3779B97F4A7C15ull) >> (64 - m_bits)); }

    int m_bits = 4;
    std::vector<Slot> m_slots;
};

std::optional<MediaKind> kindOfPacked(quint64 packed)
{
    static const PackedKinds table;
    return table.find(packed);
}

} // namespace

std::optional<MediaKind> mediaKindForFileName(QStringView name)
{
    // The last "." of the last path component, read from the end; a name
    // that begins with it (a hidden file) or ends with it has no extension.
    qsizetype dot = name.size() - 1;
    while (dot >= 0 && name[dot] != u'.' && name[dot] != u'/')
        --dot;
    if (dot <= 0 || name[dot] == u'/' || name[dot - 1] == u'/' || dot == name.size() - 1)
        return std::nullopt;
    const QStringView extension = name.sliced(dot + 1);
    const std::optional<quint64> packed = packedLowerCaseExtension(extension);
    if (!packed) {
        // A non-ASCII letter may lower-case to an ASCII one: the general way.
        if (extension.size() <= 8)
            return mediaKindForExtension(extension.toString());
        return std::nullopt;
    }
    return kindOfPacked(*packed);
}

std::optional<MediaKind> mediaKindForUtf8FileName(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 >= name.size())
        return std::nullopt;
    const std::string_view extension = name.substr(dot + 1);
    if (const std::optional<quint64> packed = packedLowerCaseExtension(extension))
        return kindOfPacked(*packed);
    // Longer than any media extension, or not ASCII: a letter outside ASCII
    // may lower-case to an ASCII one (the Kelvin sign to "k"), judged as
    // the decoded name is.
    if (std::any_of(extension.begin(), extension.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return mediaKindForFileName(QString::fromUtf8(name.data(), qsizetype(name.size())));
    return std::nullopt;
}

QString mediaKindName(MediaKind kind)
{
    switch (kind) {
    case MediaKind::video: return QStringLiteral("video");
    case MediaKind::audio: return QStringLiteral("audio");
    case MediaKind::image: return QStringLiteral("image");
    }
    return {};
}

} // namespace rc
