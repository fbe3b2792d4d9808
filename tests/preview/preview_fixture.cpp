// Writes the library the preview's walk-through on page 1 is taken over:
//   <root>/Libraries/Preview Walk.fcpbundle, event "Shoot", with real media:
//   an H.264 clip shot on a phone with its place, an HEVC clip, a ProRes 422
//   HQ clip with 24-bit PCM sound, a WAV file and a tagged photo.
// Not a test: the Xvfb walk-through runs it once before starting the window.

#include "support/BundleBuilder.h"
#include "support/media/ExifImageWriter.h"
#include "support/media/MediaClipBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using rc::test::BundleBuilder;
using rc::test::MediaClipBuilder;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: preview_fixture <root>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString scratch = root + QStringLiteral("/clips");
    QDir().mkpath(scratch);
    MediaClipBuilder clips(scratch);
    const QStringList bars{"-f", "lavfi", "-i", "smptebars=s=1280x720:r=25:d=6"};
    const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=6"};
    struct Clip {
        QString name;
        QString made;
    };
    QList<Clip> made;
    made.append({"A001_phone.mov",
                 clips.run("A001_phone.mov",
                           QStringList{"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=6"} + tone
                               + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "60", "-c:a", "aac",
                                             "-metadata", "com.apple.quicktime.make=Apple", "-metadata",
                                             "com.apple.quicktime.model=iPhone 15 Pro", "-metadata",
                                             "com.apple.quicktime.location.ISO6709=+48.8584+002.2945+035.000/",
                                             "-metadata", "com.apple.quicktime.creationdate=2025-06-14T18:22:05+0200",
                                             "-movflags", "use_metadata_tags"})});
    made.append({"A002_hevc.mov", clips.run("A002_hevc.mov", bars + QStringList{"-c:v", "libx265", "-tag:v", "hvc1",
                                                                                "-pix_fmt", "yuv420p", "-x265-params",
                                                                                "log-level=error"})});
    made.append({"A003_prores.mov",
                 clips.run("A003_prores.mov", QStringList{"-f", "lavfi", "-i", "testsrc=s=1920x1080:r=25:d=6"} + tone
                                                  + QStringList{"-c:v", "prores_ks", "-profile:v", "3", "-pix_fmt",
                                                                "yuv422p10le", "-c:a", "pcm_s24le"})});
    // Speech-like: a tone whose loudness rises and falls, so that the
    // waveform has a shape.
    made.append({"interview.wav",
                 clips.run("interview.wav", {"-f", "lavfi", "-i",
                                             "aevalsrc=0.8*sin(2*PI*220*t)*abs(sin(2*PI*0.4*t))*(0.4+0.6*abs(sin(2*PI*3*t))):s=48000:d=8",
                                             "-c:a", "pcm_s24le"})});
    for (const Clip &clip : made)
        if (clip.made.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(clip.name), qPrintable(clips.lastError()));
            return 1;
        }
    const QString photo = scratch + QStringLiteral("/B001_still.jpg");
    if (!rc::test::writeTaggedImage(photo, QSize(1600, 1067),
                                    {{"Exif.Image.Make", "Canon"},
                                     {"Exif.Image.Model", "Canon EOS R5"},
                                     {"Exif.Photo.LensModel", "RF24-70mm F2.8 L IS USM"},
                                     {"Exif.Photo.ExposureTime", "1/250"},
                                     {"Exif.Photo.FNumber", "28/10"},
                                     {"Exif.Photo.ISOSpeedRatings", "400"},
                                     {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                                     {"Exif.GPSInfo.GPSLatitude", "45/1 45/1 50/1"},
                                     {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                                     {"Exif.GPSInfo.GPSLongitude", "4/1 50/1 30/1"}})) {
        std::fprintf(stderr, "the photo was not written\n");
        return 1;
    }
    made.append({"B001_still.jpg", photo});

    const QString libraries = root + QStringLiteral("/Libraries");
    QDir().mkpath(libraries);
    BundleBuilder library(libraries, QStringLiteral("Preview Walk.fcpbundle"));
    library.event(QStringLiteral("Shoot"));
    for (const Clip &clip : made)
        library.original(QStringLiteral("Shoot"), clip.name, 1);
    if (!library.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(library.error()));
        return 1;
    }
    // The bundle's files are placeholders: the clips take their places.
    for (const Clip &clip : made) {
        const QString inBundle = library.pathOf(QStringLiteral("Shoot/Original Media/") + clip.name);
        QFile::remove(inBundle);
        if (!QFile::rename(clip.made, inBundle)) {
            std::fprintf(stderr, "%s was not moved into the library\n", qPrintable(clip.name));
            return 1;
        }
    }
    QDir(scratch).removeRecursively();
    std::printf("%s\n", qPrintable(libraries));
    return 0;
}
