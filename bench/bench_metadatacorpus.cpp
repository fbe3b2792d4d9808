// Metadata of a corpus of 200 clips and images, beside the tools a user
// would pick instead, in one run and alternating, each against its anchor
// of the same kind:
//  - call against call: our reader of each file in this process against
//    libavformat's open and stream probe of each file in this process (what
//    ffprobe does once started, without its printing);
//  - process against process: this program started as a process that reads
//    the whole folder (`--read FOLDER`) against exiftool -n -json -fast over
//    the same folder (one process), when exiftool is installed
//    (libimage-exiftool-perl; nothing is installed here, the comparison is
//    skipped without it).
// Also printed, without a ratio: ffprobe -show_format -show_streams, one
// process per file (it takes one file at a time), mostly a process start
// per file.
// The corpus: twenty distinct files of the kinds the tests make (H.264 with
// AAC, timecode and capture tags; HEVC hvc1/hev1 with HLG/PQ; ProRes
// interlaced; AAC, 24-bit PCM, FLAC; JPEG with EXIF and GPS; PNG), each
// copied ten times under new names.
//
//   bench_metadatacorpus [rounds=3]
//   bench_metadatacorpus --read FOLDER     (the process the rounds start)

#include "BenchFigures.h"
#include "metadata/MediaMetadataExtractor.h"
#include "model/MediaKind.h"

#include "support/media/ExifImageWriter.h"
#include "support/media/MediaClipBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace rc;
using rc::test::MediaClipBuilder;

namespace {

using rc::bench::median;
using rc::bench::loadAverage;

struct CorpusFile {
    QString path;
    MediaKind kind;
};

QList<CorpusFile> makeOriginals(MediaClipBuilder &clips)
{
    QList<CorpusFile> files;
    const auto add = [&](const QString &path, MediaKind kind) {
        if (!path.isEmpty())
            files.append({path, kind});
        else
            std::fprintf(stderr, "skipped a clip: %s\n", qPrintable(clips.lastError()));
    };
    using Clip = MediaClipBuilder::Video;
    const bool x264 = MediaClipBuilder::hasEncoder(QStringLiteral("libx264"));
    const bool x265 = MediaClipBuilder::hasEncoder(QStringLiteral("libx265"));
    const bool prores = MediaClipBuilder::hasEncoder(QStringLiteral("prores_ks"));
    for (int i = 0; i < 3 && x264; ++i) {
        Clip c{.size = QSize(1280, 720), .rate = QStringLiteral("30000/1001"), .seconds = 2,
               .pixelFormat = QStringLiteral("yuv420p"), .audioCodec = QStringLiteral("aac")};
        c.timecode = QStringLiteral("01:00:00;00");
        c.metadata = {{"com.apple.quicktime.make", "Apple"}, {"com.apple.quicktime.model", "iPhone 15 Pro"},
                      {"com.apple.quicktime.creationdate", "2023-05-01T12:34:56+0900"},
                      {"com.apple.quicktime.location.ISO6709", "+37.5665+126.9780+012.345/"}};
        add(clips.video(QStringLiteral("h264_%1.mov").arg(i), c), MediaKind::video);
    }
    for (const char *tag : {"hvc1", "hev1"}) {
        if (!x265)
            break;
        Clip c{.codec = QStringLiteral("libx265"), .tag = QString::fromLatin1(tag), .size = QSize(1280, 720),
               .seconds = 2, .pixelFormat = QStringLiteral("yuv420p10le")};
        c.videoOptions = {"-color_primaries", "bt2020", "-color_trc", QString::fromLatin1(tag) == "hvc1" ? "arib-std-b67" : "smpte2084",
                          "-colorspace", "bt2020nc"};
        add(clips.video(QStringLiteral("hevc_%1.mov").arg(QString::fromLatin1(tag)), c), MediaKind::video);
    }
    for (int i = 0; i < 2 && prores; ++i) {
        Clip c{.codec = QStringLiteral("prores_ks"), .profile = QString::number(i * 3), .size = QSize(1280, 720),
               .seconds = 1, .audioCodec = QStringLiteral("pcm_s24le")};
        c.videoOptions = {"-vf", "setfield=tff", "-flags", "+ildct+ilme", "-top", "1"};
        add(clips.video(QStringLiteral("prores_%1.mov").arg(i), c), MediaKind::video);
    }
    add(clips.audio(QStringLiteral("voice.m4a"), {.seconds = 5}), MediaKind::audio);
    add(clips.audio(QStringLiteral("room.wav"), {.codec = QStringLiteral("pcm_s24le"), .seconds = 5}), MediaKind::audio);
    add(clips.audio(QStringLiteral("music.flac"), {.codec = QStringLiteral("flac"), .seconds = 5}), MediaKind::audio);
    const QList<std::pair<QString, QString>> exif{
        {"Exif.Image.Make", "Canon"}, {"Exif.Image.Model", "Canon EOS R5"},
        {"Exif.Photo.DateTimeOriginal", "2024:05:01 13:45:10"}, {"Exif.Photo.ISOSpeedRatings", "400"},
        {"Exif.Photo.FNumber", "28/10"}, {"Exif.GPSInfo.GPSLatitudeRef", "S"},
        {"Exif.GPSInfo.GPSLatitude", "33/1 52/1 7/1"}, {"Exif.GPSInfo.GPSLongitudeRef", "E"},
        {"Exif.GPSInfo.GPSLongitude", "151/1 12/1 33/1"}};
    for (int i = 0; i < 6; ++i) {
        const QString path = clips.folder() + QStringLiteral("/photo_%1.jpg").arg(i);
        if (rc::test::writeTaggedImage(path, QSize(1600, 1200), exif))
            files.append({path, MediaKind::image});
    }
    for (int i = 0; i < 4; ++i) {
        const QString path = clips.folder() + QStringLiteral("/still_%1.png").arg(i);
        if (rc::test::writeTaggedImage(path, QSize(1920, 1080), {}, true))
            files.append({path, MediaKind::image});
    }
    return files;
}

QList<CorpusFile> makeCorpus(const QString &folder, int size)
{
    MediaClipBuilder clips(folder + QStringLiteral("/originals"));
    const QList<CorpusFile> originals = makeOriginals(clips);
    QList<CorpusFile> corpus;
    QDir().mkpath(folder + QStringLiteral("/corpus"));
    for (int i = 0; i < size && !originals.isEmpty(); ++i) {
        const CorpusFile &source = originals[i % originals.size()];
        const QString copy = folder + QStringLiteral("/corpus/%1_%2").arg(i, 3, 10, QChar('0')).arg(QFileInfo(source.path).fileName());
        QFile::copy(source.path, copy);
        corpus.append({copy, source.kind});
    }
    return corpus;
}

// Seconds for the whole corpus; `byKind` gets the seconds and files per kind.
double readInProcess(const QList<CorpusFile> &corpus, int &errors, QHash<MediaKind, std::pair<double, int>> *byKind = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    errors = 0;
    for (const CorpusFile &file : corpus) {
        const qint64 before = timer.nsecsElapsed();
        if (MediaMetadataExtractor::read(file.path, file.kind, CancellationToken::none()).metadata.kind()
            == MediaMetadata::Case::error)
            ++errors;
        if (byKind) {
            auto &[seconds, files] = (*byKind)[file.kind];
            seconds += (timer.nsecsElapsed() - before) / 1e9;
            ++files;
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

double runTool(const QString &program, const QStringList &arguments)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    process.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

double ffprobeEach(const QString &ffprobe, const QList<CorpusFile> &corpus)
{
    double total = 0;
    for (const CorpusFile &file : corpus)
        total += runTool(ffprobe, {"-v", "quiet", "-print_format", "json", "-show_format", "-show_streams", file.path});
    return total;
}

// libavformat as ffprobe calls it: open, probe the streams, read the tags
// of the container and of every stream. Seconds for the corpus; `failed`
// counts the files it could not open.
double probeInProcess(const QList<CorpusFile> &corpus, int &failed)
{
    QElapsedTimer timer;
    timer.start();
    failed = 0;
    qint64 tags = 0;
    for (const CorpusFile &file : corpus) {
        AVFormatContext *context = nullptr;
        if (avformat_open_input(&context, QFile::encodeName(file.path).constData(), nullptr, nullptr) < 0) {
            ++failed;
            continue;
        }
        if (avformat_find_stream_info(context, nullptr) >= 0) {
            const AVDictionaryEntry *tag = nullptr;
            while ((tag = av_dict_get(context->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
                ++tags;
            for (unsigned i = 0; i < context->nb_streams; ++i)
                for (tag = nullptr; (tag = av_dict_get(context->streams[i]->metadata, "", tag, AV_DICT_IGNORE_SUFFIX));)
                    ++tags;
        } else {
            ++failed;
        }
        avformat_close_input(&context);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (tags < 0)
        std::printf("(no tags)\n"); // keeps the reads from being optimised away
    return seconds;
}

} // namespace

// The files of a folder with the kind their name gives.
QList<CorpusFile> corpusIn(const QString &folder)
{
    QList<CorpusFile> files;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        if (const std::optional<MediaKind> kind = mediaKindForFileName(info.fileName()))
            files.append({info.filePath(), *kind});
    return files;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--read") == 0) {
        int errors = 0;
        readInProcess(corpusIn(QString::fromLocal8Bit(argv[2])), errors);
        return errors == 0 ? 0 : 1;
    }
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    if (!MediaClipBuilder::ffmpegAvailable()) {
        std::printf("the ffmpeg command is not installed: no corpus\n");
        return 0;
    }
    QTemporaryDir dir;
    const QList<CorpusFile> corpus = makeCorpus(dir.path(), 200);
    const QString folder = dir.path() + QStringLiteral("/corpus");
    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    std::printf("corpus: %lld files in %s\n", qlonglong(corpus.size()), qPrintable(folder));

    int errors = 0;
    readInProcess(corpus, errors); // warm the page cache and the libraries once
    QHash<MediaKind, std::pair<double, int>> byKind;
    readInProcess(corpus, errors, &byKind);
    for (const MediaKind kind : {MediaKind::video, MediaKind::audio, MediaKind::image})
        std::printf("  %s: %.3f ms per file (%d files)\n", qPrintable(mediaKindName(kind)),
                    byKind[kind].first / std::max(1, byKind[kind].second) * 1e3, byKind[kind].second);
    int probeFailures = 0;
    probeInProcess(corpus, probeFailures); // its libraries warm too
    const QString self = QCoreApplication::applicationFilePath();
    QList<double> ours, exif, probe, probed, ourProcess, exifRatios;
    for (int round = 0; round < rounds; ++round) {
        ours.append(readInProcess(corpus, errors));
        probed.append(probeInProcess(corpus, probeFailures));
        if (!exiftool.isEmpty()) {
            ourProcess.append(runTool(self, {"--read", folder}));
            exif.append(runTool(exiftool, {"-n", "-json", "-fast", folder}));
            exifRatios.append(ourProcess.last() / exif.last());
        }
        if (!ffprobe.isEmpty())
            probe.append(ffprobeEach(ffprobe, corpus));
    }
    const double n = double(corpus.size());
    const double oursPerFile = median(ours) / n * 1e3;
    std::printf("in-process:  %.3f ms per file (%d errors)\n", oursPerFile, errors);
    if (!exif.isEmpty()) {
        std::printf("process against process: ours %.3f ms per file, exiftool -n -json -fast %.3f ms per file; "
                    "ratio ours/exiftool pair by pair %.3f (goal <= 0.5)\n",
                    median(ourProcess) / n * 1e3, median(exif) / n * 1e3, median(exifRatios));
    } else {
        std::printf("exiftool is not installed (libimage-exiftool-perl): comparison skipped\n");
    }
    const double probedPerFile = median(probed) / n * 1e3;
    std::printf("call against call: libavformat open + stream probe in this process: %.3f ms per file "
                "(%d not opened); ratio ours/in-process probe %.3f\n",
                probedPerFile, probeFailures, oursPerFile / probedPerFile);
    if (!probe.isEmpty()) {
        const double probePerFile = median(probe) / n * 1e3;
        std::printf("ffprobe (a process per file, mostly its start; no counterpart here): %.3f ms per file\n",
                    probePerFile);
    }
    std::printf("rounds: %d, alternating; load average %s\n", rounds, qPrintable(loadAverage()));
    return 0;
}
