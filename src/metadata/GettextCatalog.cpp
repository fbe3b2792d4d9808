#include "metadata/GettextCatalog.h"

#include <QFile>

namespace rc {

namespace {

constexpr quint32 kMagic = 0x950412de;
constexpr quint32 kSwappedMagic = 0xde120495;

} // namespace

std::optional<GettextCatalog> GettextCatalog::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(file.readAll());
}

std::optional<GettextCatalog> GettextCatalog::parse(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const quint64 size = quint64(bytes.size());
    if (size < 28)
        return std::nullopt;
    const quint32 magic = quint32(data[0]) | (quint32(data[1]) << 8) | (quint32(data[2]) << 16) | (quint32(data[3]) << 24);
    if (magic != kMagic && magic != kSwappedMagic)
        return std::nullopt;
    const bool little = magic == kMagic;
    const auto word = [&](quint64 at) -> quint32 {
        const uchar *p = data + at;
        return little ? quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24)
                      : (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    };
    const quint64 count = word(8);
    const quint64 idsAt = word(12);
    const quint64 textsAt = word(16);
    if (idsAt + count * 8 > size || textsAt + count * 8 > size)
        return std::nullopt;
    const auto string = [&](quint64 table, quint64 i) -> std::optional<QByteArray> {
        const quint64 length = word(table + i * 8);
        const quint64 offset = word(table + i * 8 + 4);
        if (offset > size || length > size - offset)
            return std::nullopt;
        return QByteArray(reinterpret_cast<const char *>(data + offset), qsizetype(length));
    };
    GettextCatalog catalog;
    catalog.m_texts.reserve(qsizetype(count));
    for (quint64 i = 0; i < count; ++i) {
        const auto id = string(idsAt, i);
        const auto text = string(textsAt, i);
        if (!id || !text)
            return std::nullopt;
        if (id->isEmpty())
            continue; // the catalog's header
        // A plural entry's id and text hold their forms separated by NULs.
        const QByteArray singularId = id->left(id->indexOf('\0') < 0 ? id->size() : id->indexOf('\0'));
        const QByteArray firstText = text->left(text->indexOf('\0') < 0 ? text->size() : text->indexOf('\0'));
        catalog.m_texts.insert(QString::fromUtf8(singularId), QString::fromUtf8(firstText));
    }
    return catalog;
}

std::optional<QString> GettextCatalog::text(const QString &messageId) const
{
    const auto it = m_texts.constFind(messageId);
    if (it == m_texts.cend() || it->isEmpty())
        return std::nullopt;
    return *it;
}

} // namespace rc
