// Page 1's media lists at the size of a large library: 100,000 media files
// (videos, audio and images with numbered names, half of them links).
//
// Side by side in one run, alternating rounds, medians:
//   filter+sort   the model's shown lists rebuilt on the main thread (all,
//                 then a kind filter) against the anchor, a bare stable sort
//                 of the same names by QCollator sort keys computed first;
//   update        a storage update of the shown library applied, checked to
//                 share the record's lists rather than copy them: once with
//                 the lists the model shows already (nothing to resort), once
//                 with lists of the same files decoded anew (both lists
//                 refiltered and resorted);
//   page3         the page 3 snapshot of the library with 200 events;
//   choose        the library chosen anew (forced) with its record in the
//                 store's memory: both lists published from the record, on
//                 the main thread (the target is 100 ms).
// Everything the model touches lives in a temporary folder removed at exit.

#include "appservices/AppPreferences.h"
#include "core/FinderOrder.h"
#include "pages/libraries/Page1LibrarySelection.h"
#include "pages/libraries/Page1ShownLibrary.h"
#include "pages/libraries/Page1StorageUpdates.h"
#include "pages/libraries/Page1ViewModel.h"
#include "pages/management/Page3SnapshotBuilder.h"
#include "storage/FCPLibraryStorageManager.h"
#include "storage/LibraryEventBus.h"
#include "wiring/ApplicationPageModels.h"
#include "wiring/ApplicationServices.h"

#include <QCollator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace rc;

namespace {

constexpr int kFiles = 100000;
constexpr int kEvents = 200;
constexpr int kRounds = 9;

QList<FCPMediaFile> makeFiles(const QString &library, bool links)
{
    QList<FCPMediaFile> files;
    files.reserve(kFiles / 2);
    for (int i = 0; i < kFiles / 2; ++i) {
        const int event = i % kEvents;
        const int n = links ? i * 2 + 1 : i * 2;
        FCPMediaFile file;
        file.id = QUuid::createUuid();
        const MediaKind kind = n % 7 == 0 ? MediaKind::image : n % 3 == 0 ? MediaKind::audio : MediaKind::video;
        const char *extension = kind == MediaKind::image ? "jpg" : kind == MediaKind::audio ? "wav" : "mov";
        file.name = QStringLiteral("Clip %1 take %2.%3").arg(n % 9973).arg(n).arg(QLatin1String(extension));
        file.url = QStringLiteral("%1/Day %2.fcpevent/Original Media/%3").arg(library).arg(event).arg(file.name);
        file.mediaType = kind;
        file.sizeBytes = 1000 + n;
        if (links) {
            file.isSymlink = true;
            file.symlinkTarget = QStringLiteral("/Volumes/Media %1/Shoot %2/%3").arg(n % 4).arg(event).arg(file.name);
        }
        files.append(file);
    }
    return files;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

double anchorSortMs(const QList<FCPMediaFile> &files)
{
    QElapsedTimer timer;
    timer.start();
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keys;
    keys.reserve(size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i)
        keys.emplace_back(collator.sortKey(files.at(i).name), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    QList<FCPMediaFile> sorted;
    sorted.reserve(files.size());
    for (const auto &[key, index] : keys)
        sorted.append(files.at(index));
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir scratch;
    qputenv("HOME", scratch.path().toUtf8());
    qputenv("XDG_DATA_HOME", (scratch.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (scratch.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (scratch.path() + "/cache").toUtf8());
    qputenv("REELCASK_VOLUMES_DIR", (scratch.path() + "/Volumes").toUtf8());
    QCoreApplication app(argc, argv);

    installApplicationServices();
    const ApplicationPageModels models = applicationPageModels();
    Page1ViewModel &model = *models.page1;

    const QString library = QStringLiteral("/Volumes/Media 0/Projects/Feature.fcpbundle");
    const QList<FCPMediaFile> originals = makeFiles(library, false);
    const QList<FCPMediaFile> links = makeFiles(library, true);
    const QList<FCPMediaFile> all = originals + links;
    QList<FCPEvent> events;
    for (int e = 0; e < kEvents; ++e) {
        FCPEvent event;
        event.id = QUuid::createUuid();
        event.name = QStringLiteral("Day %1").arg(e);
        event.url = QStringLiteral("%1/Day %2.fcpevent").arg(library).arg(e);
        events.append(event);
    }
    StoredLibraryData record;
    record.info.url = library;
    record.info.name = QStringLiteral("Feature");
    record.originalFiles = originals;
    record.symbolicLinkFiles = links;
    // The same files in lists of their own, as a record read again from the
    // store carries them.
    StoredLibraryData reread = record;
    QList<FCPMediaFile> rereadOriginals = originals, rereadLinks = links;
    rereadOriginals.detach();
    rereadLinks.detach();
    reread.originalFiles = rereadOriginals;
    reread.symbolicLinkFiles = rereadLinks;
    model.shownLibrary().setSelectedFileURL(library);
    model.shownLibrary().applyOriginalFiles(originals);
    model.shownLibrary().applySymlinkedFiles(links);

    record.version = StoredLibraryData::kCurrentVersion;
    record.info.id = QUuid::createUuid();
    FCPLibraryStorageManager::shared().saveLibraryData(library, record);

    std::vector<double> anchor, filterSort, kindFilter, update, changedUpdate, page3, choose;
    bool chosenShown = true;
    bool shared = true;
    for (int round = 0; round < kRounds; ++round) {
        anchor.push_back(anchorSortMs(all));

        QElapsedTimer timer;
        timer.start();
        model.shownLibrary().setMediaFilter(MediaFilter::all());
        filterSort.push_back(double(timer.nsecsElapsed()) / 1e6);

        timer.restart();
        model.shownLibrary().setMediaFilter(MediaFilter::mediaType(MediaKind::video));
        kindFilter.push_back(double(timer.nsecsElapsed()) / 1e6);
        model.shownLibrary().setMediaFilter(MediaFilter::all());

        record.storedAt = QDateTime::currentDateTimeUtc();
        const StorageUpdateEvent event{library, record, StorageUpdateSource::manual};
        timer.restart();
        model.storageUpdates().handleStorageUpdate(event);
        update.push_back(double(timer.nsecsElapsed()) / 1e6);
        shared = shared && model.shownLibrary().originalFiles().constData() == event.data.originalFiles->constData()
                 && model.shownLibrary().symlinkedFiles().constData() == event.data.symbolicLinkFiles->constData();

        reread.storedAt = QDateTime::currentDateTimeUtc();
        const StorageUpdateEvent changed{library, reread, StorageUpdateSource::manual};
        timer.restart();
        model.storageUpdates().handleStorageUpdate(changed);
        changedUpdate.push_back(double(timer.nsecsElapsed()) / 1e6);
        shared = shared && model.shownLibrary().originalFiles().constData() == changed.data.originalFiles->constData()
                 && model.shownLibrary().symlinkedFiles().constData() == changed.data.symbolicLinkFiles->constData();
        // Back to the first record's lists for the next round's first update.
        model.storageUpdates().handleStorageUpdate(event);

        timer.restart();
        const Page3PreprocessSnapshot snapshot =
            makePage3PreprocessSnapshot(originals, links, events, QStringLiteral("Feature"), QStringLiteral("?"));
        page3.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (snapshot.flatFiles.size() != kFiles || snapshot.groupedFiles.size() != kEvents) {
            std::fprintf(stderr, "snapshot incomplete\n");
            return 1;
        }

        // Another library's lists shown first, so that the choice publishes.
        model.shownLibrary().applyOriginalFiles({});
        model.shownLibrary().applySymlinkedFiles({});
        timer.restart();
        model.librarySelection().selectLibrary(record.info, true);
        choose.push_back(double(timer.nsecsElapsed()) / 1e6);
        chosenShown = chosenShown && model.shownLibrary().originalFiles().size() == kFiles / 2
                      && model.shownLibrary().symlinkedFiles().size() == kFiles / 2;
        // The choice's background link check ends before the next round.
        QThreadPool::globalInstance()->waitForDone();
        model.utilityPool().waitForDone();
        QCoreApplication::processEvents();
    }
    const double a = median(anchor);
    std::printf("load average %.2f, %d rounds, %d files (%d links), medians:\n", loadAverage(), kRounds, kFiles,
                kFiles / 2);
    std::printf("  anchor: bare stable sort by QCollator keys   %8.1f ms\n", a);
    std::printf("  filter all + sort (both lists)               %8.1f ms  ratio %.2f\n", median(filterSort),
                median(filterSort) / a);
    std::printf("  kind filter + sort                           %8.1f ms  ratio %.2f\n", median(kindFilter),
                median(kindFilter) / a);
    std::printf("  storage update of the shown library          %8.1f ms  ratio %.2f  lists shared: %s\n",
                median(update), median(update) / a, shared ? "yes" : "NO");
    std::printf("  storage update, same files in new lists      %8.1f ms  ratio %.2f\n", median(changedUpdate),
                median(changedUpdate) / a);
    std::printf("  page 3 snapshot, %d events                  %8.1f ms  ratio %.2f\n", kEvents, median(page3),
                median(page3) / a);
    std::printf("  choose the library, record in memory          %8.1f ms  ratio %.2f  lists shown: %s\n",
                median(choose), median(choose) / a, chosenShown ? "yes" : "NO");
    std::fflush(stdout);
    return shared && chosenShown ? 0 : 1;
}
