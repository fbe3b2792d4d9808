// Writes the libraries the page 1 screenshots are taken over:
//   <root>/Vols/Media/...         a mounted volume (REELCASK_VOLUMES_DIR=<root>/Vols)
//   <root>/Libraries/*.fcpbundle  three libraries, one with links to Media and
//                                 to the absent volume "Archive"
// Not a test: the Xvfb walk-through runs it once before starting the window.

#include "support/BundleBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using rc::test::BundleBuilder;

namespace {

bool writeFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.resize(size);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: page1views_fixture <root>\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString media = root + QStringLiteral("/Vols/Media/Footage");
    for (int i = 1; i <= 3; ++i)
        writeFile(media + QStringLiteral("/drone_%1.mov").arg(i), 3'400'000 * i);
    const QString libraries = root + QStringLiteral("/Libraries");
    QDir().mkpath(libraries);

    BundleBuilder wedding(libraries, QStringLiteral("Wedding.fcpbundle"));
    wedding.event(QStringLiteral("Ceremony"))
        .original(QStringLiteral("Ceremony"), QStringLiteral("A001_vows.mov"), 48'000'000)
        .original(QStringLiteral("Ceremony"), QStringLiteral("A002_rings.mov"), 36'500'000)
        .original(QStringLiteral("Ceremony"), QStringLiteral("vows_audio.wav"), 9'200'000)
        .originalLink(QStringLiteral("Ceremony"), QStringLiteral("drone_1.mov"), media + QStringLiteral("/drone_1.mov"))
        .originalLink(QStringLiteral("Ceremony"), QStringLiteral("drone_2.mov"), media + QStringLiteral("/drone_2.mov"))
        .originalLink(QStringLiteral("Ceremony"), QStringLiteral("archive_b.mov"),
                      root + QStringLiteral("/Vols/Archive/2024/archive_b.mov"))
        .renderFile(QStringLiteral("Ceremony"), QStringLiteral("render_1.mov"), 12'000'000)
        .proxyFile(QStringLiteral("Ceremony"), QStringLiteral("A001_vows.mov"), 4'000'000)
        .event(QStringLiteral("Reception"))
        .original(QStringLiteral("Reception"), QStringLiteral("B001_toast.mov"), 52'000'000)
        .original(QStringLiteral("Reception"), QStringLiteral("first_dance.jpg"), 3'100'000)
        .originalLink(QStringLiteral("Reception"), QStringLiteral("archive_c.mov"),
                      root + QStringLiteral("/Vols/Archive/2024/archive_c.mov"))
        .analysisFile(QStringLiteral("Reception"), QStringLiteral("waveform.data"), 800'000);

    BundleBuilder commercial(libraries, QStringLiteral("Commercial.fcpbundle"));
    commercial.event(QStringLiteral("Interviews"))
        .original(QStringLiteral("Interviews"), QStringLiteral("CEO_take1.mov"), 61'000'000)
        .original(QStringLiteral("Interviews"), QStringLiteral("CEO_take2.mov"), 58'000'000)
        .originalLink(QStringLiteral("Interviews"), QStringLiteral("drone_3.mov"), media + QStringLiteral("/drone_3.mov"))
        .renderFile(QStringLiteral("Interviews"), QStringLiteral("render_a.mov"), 7'000'000);

    BundleBuilder shortFilm(libraries, QStringLiteral("Short Film.fcpbundle"));
    shortFilm.event(QStringLiteral("Scene 1")).original(QStringLiteral("Scene 1"), QStringLiteral("S01_T01.mov"), 22'000'000);

    for (const BundleBuilder *b : {&wedding, &commercial, &shortFilm})
        if (!b->ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(b->error()));
            return 1;
        }
    std::printf("%s\n", qPrintable(libraries));
    return 0;
}
