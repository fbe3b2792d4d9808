#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <utility>

namespace rc::test {

// Small media files made at test time with the ffmpeg command from its
// built-in test sources (-f lavfi), in a folder the test owns. Tests skip
// (QSKIP) when the command or an encoder is missing:
//   if (!MediaClipBuilder::hasEncoder("libx265")) QSKIP("no libx265");
class MediaClipBuilder
{
public:
    explicit MediaClipBuilder(QString folder);

    static bool ffmpegAvailable();
    // Whether `ffmpeg -encoders` lists the encoder (read once per process).
    static bool hasEncoder(const QString &encoder);

    struct Video {
        QString codec = QStringLiteral("libx264");
        QString tag;                 // -tag:v (hvc1, hev1, ...)
        QString profile;             // -profile:v
        QSize size{320, 240};
        QString rate = QStringLiteral("25");
        double seconds = 1;
        QString pixelFormat;         // -pix_fmt
        QStringList videoOptions;    // more options of the video encoder / stream
        QString audioCodec;          // empty: no audio
        int audioChannels = 2;
        int sampleRate = 48000;
        QString timecode;            // -timecode ("01:00:00;00" is drop-frame)
        // Container metadata; written as QuickTime "mdta" keys.
        QList<std::pair<QString, QString>> metadata;
    };
    // The clip's path, or an empty text when ffmpeg failed (see lastError()).
    QString video(const QString &fileName, const Video &options);

    struct Audio {
        QString codec = QStringLiteral("aac");
        int channels = 2;
        int sampleRate = 48000;
        double seconds = 1;
        double frequency = 440;
        QStringList options;
    };
    QString audio(const QString &fileName, const Audio &options);

    // ffmpeg with `arguments` writing `fileName` in the folder.
    QString run(const QString &fileName, const QStringList &arguments);

    QString folder() const { return m_folder; }
    QString lastError() const { return m_lastError; }

private:
    QString m_folder;
    QString m_lastError;
};

} // namespace rc::test
