#include "model/Page3PreprocessSnapshot.h"

#include "core/JsonMembers.h"

#include <cstring>

namespace rc {
namespace {

// The UUID-keyed maps are arrays alternating key and value.
using S = Page3PreprocessSnapshot;
constexpr auto kMembers = json::members<S>(json::required("flatFiles", &S::flatFiles),
                                           json::required("groupedFiles", &S::groupedFiles),
                                           json::required("fileByID", &S::fileByID),
                                           json::required("eventPathMap", &S::eventPathMap),
                                           json::required("fileEventNameMap", &S::fileEventNameMap),
                                           json::required("fileVolumeNameMap", &S::fileVolumeNameMap),
                                           json::required("symlinkDisplayPathMap", &S::symlinkDisplayPathMap),
                                           json::required("originalLibraryNameMap", &S::originalLibraryNameMap),
                                           json::required("snapshotVersion", &S::snapshotVersion),
                                           json::required("createdAt", &S::createdAt),
                                           json::optional("mediaSignature", &S::mediaSignature));

// FNV-1a over 8-byte words of the values (a byte at a time costs 20 ms for
// 100,000 files on the main thread): unlike qHash it has no per-process seed
// and no variant chosen by the processor, so a stored value compares across
// runs.
class StableHasher
{
public:
    void add(const void *data, size_t size)
    {
        const auto *bytes = static_cast<const unsigned char *>(data);
        size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            quint64 word;
            std::memcpy(&word, bytes + i, 8);
            mix(word);
        }
        quint64 tail = 0;
        if (i < size) {
            std::memcpy(&tail, bytes + i, size - i);
            mix(tail);
        }
    }
    void add(qint64 value) { add(&value, sizeof value); }
    void add(const QString &text)
    {
        add(qint64(text.size()));
        add(text.constData(), size_t(text.size()) * sizeof(QChar));
    }
    void add(const QUuid &id)
    {
        const QByteArray bytes = id.toRfc4122();
        add(bytes.constData(), size_t(bytes.size()));
    }
    qint64 value() const { return qint64(m_state); }

private:
    void mix(quint64 word)
    {
        m_state ^= word;
        m_state *= 0x100000001b3ULL;
        m_state ^= m_state >> 29;
    }

    quint64 m_state = 0xcbf29ce484222325ULL;
};

} // namespace

qint64 Page3PreprocessSnapshot::mediaListSignature(const QList<FCPMediaFile> &originalFiles,
                                                   const QList<FCPMediaFile> &linkFiles)
{
    StableHasher hasher;
    hasher.add(qint64(originalFiles.size()));
    hasher.add(qint64(linkFiles.size()));
    for (const FCPMediaFile &file : originalFiles) {
        hasher.add(file.id);
        hasher.add(file.url);
        hasher.add(file.sizeBytes);
    }
    for (const FCPMediaFile &file : linkFiles) {
        hasher.add(file.id);
        hasher.add(file.url);
        if (file.symlinkTarget) {
            hasher.add(qint64(1));
            hasher.add(*file.symlinkTarget);
        } else {
            hasher.add(qint64(0));
        }
        hasher.add(file.sizeBytes);
    }
    return hasher.value();
}

QJsonValue Page3PreprocessSnapshot::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<Page3PreprocessSnapshot> Page3PreprocessSnapshot::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

void Page3PreprocessSnapshot::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

bool Page3PreprocessSnapshot::readJson(json::PullReader &in, Page3PreprocessSnapshot &out)
{
    return json::readJson<kMembers>(in, out);
}

} // namespace rc
