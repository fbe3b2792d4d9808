// The library store's heaviest file: one library with 100,000 media files,
// through the shared coder, each way: the tree form, the streaming form, and
// Qt's bare parse of the bytes.

#include "core/JsonMembers.h"
#include "model/FCPLibraryInfo.h"
#include "model/FCPMediaFile.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

using namespace rc;

namespace {

// Shaped like the store's record of one library: its info and its files.
struct LibraryRecord {
    FCPLibraryInfo info;
    QList<FCPMediaFile> originalFiles;

    QJsonValue toJson() const;
    static json::Decoded<LibraryRecord> fromJson(const QJsonValue &value, const QString &path);
    void writeJson(json::StreamWriter &out) const;
    static bool readJson(json::PullReader &in, LibraryRecord &out);
};

constexpr auto kMembers = json::members<LibraryRecord>(json::required("info", &LibraryRecord::info),
                                                       json::required("originalFiles", &LibraryRecord::originalFiles));

QJsonValue LibraryRecord::toJson() const
{
    return json::toJson<kMembers>(*this);
}

json::Decoded<LibraryRecord> LibraryRecord::fromJson(const QJsonValue &value, const QString &path)
{
    return json::fromJson<kMembers>(value, path);
}

void LibraryRecord::writeJson(json::StreamWriter &out) const
{
    json::writeJson<kMembers>(out, *this);
}

bool LibraryRecord::readJson(json::PullReader &in, LibraryRecord &out)
{
    return json::readJson<kMembers>(in, out);
}

LibraryRecord makeRecord(int files)
{
    LibraryRecord rec;
    rec.info.id = QUuid::createUuid();
    rec.info.name = "Feature";
    rec.info.url = "/Volumes/Media/Feature.fcpbundle";
    rec.info.totalSize = "1.2 TB";
    rec.info.totalSizeBytes = 1200000000000;
    rec.info.originalMediaSize = "1.1 TB";
    rec.info.modificationDate = QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);
    for (int e = 0; e < 20; ++e) {
        FCPEvent ev;
        ev.id = QUuid::createUuid();
        ev.name = QStringLiteral("Day %1").arg(e + 1);
        ev.url = rec.info.url + u'/' + ev.name;
        ev.mediaCount = files / 20;
        ev.originalMediaSize = "55 GB";
        rec.info.events.append(ev);
    }
    rec.info.mediaInfo.videoFormats = {{"MOV", files}};
    rec.originalFiles.reserve(files);
    const QDateTime date(QDate(2024, 4, 1), QTime(12, 0), Qt::UTC);
    for (int i = 0; i < files; ++i) {
        FCPMediaFile f;
        f.id = QUuid::createUuid();
        f.name = QStringLiteral("A%1_C%2_240401.mov").arg(i % 100, 3, 10, QChar('0')).arg(i, 6, 10, QChar('0'));
        f.url = QStringLiteral("/Volumes/Media/Feature.fcpbundle/Day %1/Original Media/").arg(i % 20 + 1) + f.name;
        f.sizeBytes = 1000000000 + i;
        f.size = "1 GB";
        f.mediaType = MediaKind::video;
        f.modificationDate = date.addSecs(i);
        f.creationDate = date;
        rec.originalFiles.append(f);
    }
    return rec;
}

const LibraryRecord &record()
{
    static const LibraryRecord rec = makeRecord(100000);
    return rec;
}

const QByteArray &encodedBytes()
{
    static const QByteArray bytes = *json::sharedJSONEncoder().encode(record());
    return bytes;
}

void BM_Encode(benchmark::State &state)
{
    const LibraryRecord &rec = record();
    // The coder must write exactly what Qt's writer writes.
    if (encodedBytes() != QJsonDocument(rec.toJson().toObject()).toJson(QJsonDocument::Compact))
        state.SkipWithError("coder output differs from QJsonDocument's");
    qint64 bytes = 0;
    for (auto _ : state) {
        auto out = json::sharedJSONEncoder().encode(rec);
        bytes += out->size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(bytes);
    state.counters["MB"] = double(encodedBytes().size()) / 1e6;
}

void BM_Decode(benchmark::State &state)
{
    const QByteArray &bytes = encodedBytes();
    for (auto _ : state) {
        auto rec = json::sharedJSONDecoder().decode<LibraryRecord>(bytes);
        if (!rec || rec->originalFiles.size() != 100000)
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(rec);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}

void BM_EncodeStreamed(benchmark::State &state)
{
    const LibraryRecord &rec = record();
    if (*json::encodeStreamed(rec) != encodedBytes())
        state.SkipWithError("streamed bytes differ from the tree's");
    qint64 bytes = 0;
    for (auto _ : state) {
        auto out = json::encodeStreamed(rec, encodedBytes().size());
        bytes += out->size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(bytes);
}

void BM_DecodeStreamed(benchmark::State &state)
{
    const QByteArray &bytes = encodedBytes();
    for (auto _ : state) {
        auto rec = json::decodeStreamed<LibraryRecord>(bytes);
        if (!rec || rec->originalFiles.size() != 100000)
            state.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(rec);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}

void BM_RawParse(benchmark::State &state)
{
    const QByteArray &bytes = encodedBytes();
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}

} // namespace

BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EncodeStreamed)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DecodeStreamed)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
