#include "support/media/MediaClipBuilder.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace rc::test {

namespace {

QString ffmpegProgram()
{
    static const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    return program;
}

QString number(double value)
{
    return QString::number(value, 'g', 10);
}

} // namespace

MediaClipBuilder::MediaClipBuilder(QString folder) : m_folder(std::move(folder))
{
    QDir().mkpath(m_folder);
}

bool MediaClipBuilder::ffmpegAvailable()
{
    return !ffmpegProgram().isEmpty();
}

bool MediaClipBuilder::hasEncoder(const QString &encoder)
{
    static const QStringList encoders = [] {
        QStringList names;
        if (!ffmpegAvailable())
            return names;
        QProcess process;
        process.start(ffmpegProgram(), {QStringLiteral("-hide_banner"), QStringLiteral("-encoders")});
        // Bounded for a loaded two-core machine: an answer that came too
        // late would make every test that needs an encoder skip.
        if (!process.waitForFinished(90000))
            return names;
        const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
        for (const QString &line : lines) {
            const QStringList columns = line.simplified().split(u' ');
            if (columns.size() >= 2 && columns[0].size() == 6)
                names.append(columns[1]);
        }
        return names;
    }();
    return encoders.contains(encoder);
}

QString MediaClipBuilder::run(const QString &fileName, const QStringList &arguments)
{
    m_lastError.clear();
    if (!ffmpegAvailable()) {
        m_lastError = QStringLiteral("ffmpeg not found");
        return {};
    }
    const QString output = m_folder + u'/' + fileName;
    QProcess process;
    process.start(ffmpegProgram(), QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                               QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y")}
                                       + arguments + QStringList{output});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_lastError = QString::fromUtf8(process.readAllStandardError());
        return {};
    }
    return output;
}

QString MediaClipBuilder::video(const QString &fileName, const Video &o)
{
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
                         .arg(o.size.width())
                         .arg(o.size.height())
                         .arg(o.rate, number(o.seconds))};
    if (!o.audioCodec.isEmpty())
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(o.sampleRate).arg(number(o.seconds));
    args << QStringLiteral("-c:v") << o.codec;
    if (o.codec == QStringLiteral("libx265"))
        args << QStringLiteral("-x265-params") << QStringLiteral("log-level=error");
    if (!o.tag.isEmpty())
        args << QStringLiteral("-tag:v") << o.tag;
    if (!o.profile.isEmpty())
        args << QStringLiteral("-profile:v") << o.profile;
    if (!o.pixelFormat.isEmpty())
        args << QStringLiteral("-pix_fmt") << o.pixelFormat;
    args << o.videoOptions;
    if (!o.audioCodec.isEmpty())
        args << QStringLiteral("-c:a") << o.audioCodec << QStringLiteral("-ac") << QString::number(o.audioChannels);
    if (!o.timecode.isEmpty())
        args << QStringLiteral("-timecode") << o.timecode;
    for (const auto &[key, value] : o.metadata)
        args << QStringLiteral("-metadata") << key + u'=' + value;
    if (!o.metadata.isEmpty())
        args << QStringLiteral("-movflags") << QStringLiteral("use_metadata_tags");
    return run(fileName, args);
}

QString MediaClipBuilder::audio(const QString &fileName, const Audio &o)
{
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=%3")
                         .arg(number(o.frequency))
                         .arg(o.sampleRate)
                         .arg(number(o.seconds))};
    args << QStringLiteral("-c:a") << o.codec << QStringLiteral("-ac") << QString::number(o.channels) << o.options;
    return run(fileName, args);
}

} // namespace rc::test
