#include "wiring/InstallationCheck.h"

#include "appservices/HttpSession.h"
#include "metadata/ExivImage.h"
#include "preview/PlayerViews.h"
#include "preview/VideoPlayerBox.h"
#include "shell/ContentView.h"
#include "wiring/ApplicationPreviewServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <cstdio>

#include <unistd.h>

namespace rc {
namespace {

// The files of the program's modules that the process has mapped.
QStringList mappedModules()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString file = QString::fromLocal8Bit(line.mid(slash));
        if (file.section(u'/', -1).startsWith(QLatin1String("librc_")) && !files.contains(file))
            files.append(file);
    }
    return files;
}

[[noreturn]] void finish(int status, const QString &said)
{
    // The other modules are opened as their first users open them.
    makeHttpSession();
    readExivImage(QString());
    if (!said.isEmpty())
        std::printf("preview: %s\n", qPrintable(said));
    for (const QString &file : mappedModules())
        std::printf("module: %s\n", qPrintable(file));
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}

void previewFile(const QString &path)
{
    auto *box = new VideoPlayerBox(applicationPreviewServices());
    box->setAttribute(Qt::WA_DontShowOnScreen);
    box->resize(480, 270);
    box->show();
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.url = path;
    file.name = path.section(u'/', -1);
    file.mediaType = MediaKind::video;
    box->setSelectedFile(file);
    auto *poll = new QTimer(box);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, box, [box, started] {
        if (box->content() == VideoPlayerBox::Content::video && box->playerView()->hasPicture())
            finish(0, QString());
        if (box->content() == VideoPlayerBox::Content::unplayable)
            finish(1, box->unplayableText());
        if (started->elapsed() > 30000)
            finish(2, QStringLiteral("nothing shown after 30 seconds"));
    });
    poll->start(50);
}

} // namespace

void checkInstallationIfAsked(ContentView *mainWindow)
{
    const QString path = qEnvironmentVariable("REELCASK_CHECK_PREVIEW");
    if (path.isEmpty() || !mainWindow)
        return;
    QObject::connect(mainWindow, &ContentView::firstPainted, mainWindow, [path] { previewFile(path); });
}

} // namespace rc
