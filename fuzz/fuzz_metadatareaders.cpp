// libFuzzer over one metadata reader (chosen when building): every input is
// written to one file on a temporary folder and read as a media file would
// be, start to finish. The readers take a path, never bytes, so this is the
// path a user's file takes.

#include "core/CancellationToken.h"
#include "metadata/AudioMetadataReader.h"
#include "metadata/ExivImage.h"
#include "metadata/ImageMetadataReader.h"
#include "metadata/VideoMetadataReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// Kept for the life of the process and never destroyed: libFuzzer ends with
// exit(), when Qt's own globals may already be gone.
QString *g_path = nullptr;
std::string g_folder;
std::string g_file;

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

void removeInputFolder()
{
    ::unlink(g_file.c_str());
    ::rmdir(g_folder.c_str());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Image plugins are found through the application's library paths.
    new QCoreApplication(*argc, *argv);
    // Every damaged input makes the image handlers warn; printing them costs
    // more than reading the input.
    qInstallMessageHandler(quiet);
    // A RAM-backed folder when there is one: each input is one file write.
    QTemporaryDir dir(QFile::exists(QStringLiteral("/dev/shm")) ? QStringLiteral("/dev/shm/rc-fuzz-XXXXXX")
                                                                : QDir::tempPath() + QStringLiteral("/rc-fuzz-XXXXXX"));
    if (!dir.isValid())
        std::abort();
    dir.setAutoRemove(false);
    g_path = new QString(dir.filePath(QStringLiteral("input")));
    g_folder = dir.path().toStdString();
    g_file = g_path->toStdString();
    std::atexit(removeInputFolder);
#if defined(RC_FUZZ_READER_image)
    // The image reader's Exiv2 is a module opened at the first read: opened
    // here, before the first input, its coverage counters are libFuzzer's
    // from the start. (There is no file yet: nothing is read.)
    (void)rc::readExivImage(*g_path);
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile file(*g_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        if (file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            std::abort();
    }
#if defined(RC_FUZZ_READER_image)
    const rc::ExtractedMetadata read = rc::readImageMetadata(*g_path);
#elif defined(RC_FUZZ_READER_video)
    const rc::ExtractedMetadata read = rc::readVideoMetadata(*g_path, rc::CancellationToken::none());
#elif defined(RC_FUZZ_READER_audio)
    const rc::ExtractedMetadata read = rc::readAudioMetadata(*g_path, rc::CancellationToken::none());
#else
#error "build with one of RC_FUZZ_READER_image, _video, _audio"
#endif
    // Whatever the case, the value is whole: reading it back touches every part.
    (void)read.metadata.toJson();
    return 0;
}
