// The manage-media window on a library of 20,000 links and 5,000 originals
// with three known places each, at 960 x 560.
//
// First paint: each round opens a fresh window (its row caches empty),
// switches to the tab and paints the window; the anchor, in the same round,
// is a plain QListView over a QStringListModel of the same names, given its
// model and painted. Keystroke: the model publishes one keystroke's search
// text; the window filters, lays out and paints its list; the anchor is
// given the same filtered names and painted. Rounds alternate; medians and
// their ratio; the load average is printed. The rows' path standardizations
// are counted around the paints: there must be none.

#include "ui/FileIcons.h"
#include "BenchFigures.h"
#include "../tests/linkstatus/LinkStatusTesting.h"

#include "managemedia/AutoRelinkView.h"
#include "relink/RelinkVolumes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QStringListModel>

#include <algorithm>
#include <cstdio>

using namespace rc;
using namespace rc::managemedia;
using namespace rc::test;

namespace {

using rc::bench::median;

constexpr int kLinks = 20000;
constexpr int kOriginals = 5000;
constexpr int kRounds = 9;

double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return file.readLine().split(' ').value(0).toDouble();
}

QList<LinkStatusEntry> library(const QString &volumes)
{
    QList<LinkStatusEntry> rows;
    rows.reserve(kLinks + kOriginals);
    for (int i = 0; i < kLinks; ++i) {
        const QString name = QStringLiteral("clip %1.mov").arg(i);
        LinkStatusEntry row = linkEntry(name, volumes + QStringLiteral("/A/Shoot %1/").arg(i / 100) + name,
                                        {locationOf("B", volumes + QStringLiteral("/B/Copy %1/").arg(i / 100) + name),
                                         locationOf("C", volumes + QStringLiteral("/C/Back %1/").arg(i / 100) + name)},
                                        1000 + i);
        row.currentVolumeName = row.allLocations[0].volumeName = QStringLiteral("A");
        row.cachedRelativePath = QStringLiteral("Shoot %1/").arg(i / 100);
        row.cachedSizeString = QStringLiteral("1 KB");
        rows.append(row);
    }
    for (int i = 0; i < kOriginals; ++i) {
        const QString name = QStringLiteral("orig %1.mov").arg(i);
        LinkStatusEntry row = originalEntry(name, QStringLiteral("/srv/Lib.fcpbundle/Original Media/") + name,
                                            {locationOf("A", volumes + "/A/O/" + name), locationOf("B", volumes + "/B/O/" + name),
                                             locationOf("C", volumes + "/C/O/" + name)},
                                            2000 + i);
        row.cachedSizeString = QStringLiteral("2 KB");
        rows.append(row);
    }
    return rows;
}

QStringList namesOf(const QList<LinkStatusEntry> &rows)
{
    QStringList names;
    names.reserve(rows.size());
    for (const LinkStatusEntry &row : rows)
        names.append(row.file.name);
    return names;
}

struct Figures {
    QList<double> ours, anchor;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    LinkStatusRig rig;
    rig.model->publish(&AutoRelinkViewState::linkStatusHydrationLevel, LinkStatusHydrationLevel::full,
                       AutoRelinkField::linkStatusHydrationLevel);
    const QList<LinkStatusEntry> rows = library(rig.relink.env.volumesFolder());
    QElapsedTimer setup;
    setup.start();
    rig.model->setLinkStatusEntries(rows);
    std::printf("model: %d entries published in %lld ms\n", int(rows.size()), setup.elapsed());

    AutoRelinkViewInputs inputs;
    inputs.originalFiles = {rows.last().file};
    inputs.symlinkedFiles = {rows.first().file};
    inputs.lockedTabs = allRelinkModes();

    const QList<std::pair<RelinkMode, const char *>> tabs{{RelinkMode::linkStatus, "link status"},
                                                          {RelinkMode::externalize, "externalize"},
                                                          {RelinkMode::mediaChange, "media change"}};
    qint64 paintStandardizations = 0;
    QImage target(960, 560, QImage::Format_ARGB32_Premultiplied);
    for (const auto &[tab, label] : tabs) {
        const QList<LinkStatusEntry> shown = tab == RelinkMode::linkStatus    ? rig.state().cachedTab1FilteredEntries
                                             : tab == RelinkMode::externalize ? rig.state().cachedExternalizeEntries
                                                                              : rig.state().cachedMediaChangeEntries;
        const QStringList names = namesOf(shown);
        Figures first, keystroke;
        for (int round = 0; round < kRounds; ++round) {
            rig.model->setSearchText(QString());
            rig.model->setRelinkMode(RelinkMode::fixBroken);
            FileIcons icons;
            AutoRelinkView view(inputs, *rig.model, *rig.linkStatus, rig.relink.preferences, icons);
            view.resize(960, 560);
            view.show();
            app.processEvents();
            QListView anchor;
            anchor.resize(960, 560);
            anchor.show();
            app.processEvents();

            // The whole window: its list, side panel and footer.
            const auto paintOurs = [&] {
                const qint64 before = rowStandardizationCount();
                view.render(&target);
                paintStandardizations += rowStandardizationCount() - before;
            };
            // Each timed step starts with nothing pending of the other's.
            const auto timeOurs = [&](auto step) {
                app.processEvents();
                QElapsedTimer t;
                t.start();
                step();
                app.processEvents();
                paintOurs();
                return t.nsecsElapsed() / 1e6;
            };
            const auto timeAnchor = [&](auto step) {
                app.processEvents();
                QElapsedTimer t;
                t.start();
                step();
                anchor.doItemsLayout();
                app.processEvents();
                anchor.render(&target);
                return t.nsecsElapsed() / 1e6;
            };
            auto *model = new QStringListModel(&anchor);
            const bool oursFirst = round % 2 == 0;
            const auto ours = [&] { first.ours.append(timeOurs([&] { rig.model->setRelinkMode(tab); })); };
            const auto plain = [&] {
                first.anchor.append(timeAnchor([&] {
                    model->setStringList(names);
                    anchor.setModel(model);
                }));
            };
            if (oursFirst) {
                ours();
                plain();
            } else {
                plain();
                ours();
            }
            // One keystroke: "clip 1" then "clip 12" (or the originals' twin).
            const QString typed = tab == RelinkMode::externalize ? QStringLiteral("orig 12") : QStringLiteral("clip 12");
            QStringList filtered;
            for (const QString &name : names)
                if (matchesSearch(name, typed))
                    filtered.append(name);
            const auto oursKey = [&] {
                keystroke.ours.append(timeOurs([&] {
                    rig.model->publish(&AutoRelinkViewState::searchText, typed, AutoRelinkField::searchText);
                }));
            };
            const auto plainKey = [&] { keystroke.anchor.append(timeAnchor([&] { model->setStringList(filtered); })); };
            if (oursFirst) {
                oursKey();
                plainKey();
            } else {
                plainKey();
                oursKey();
            }
            rig.model->publish(&AutoRelinkViewState::searchText, QString(), AutoRelinkField::searchText);
        }
        const double f = median(first.ours), fa = median(first.anchor);
        const double k = median(keystroke.ours), ka = median(keystroke.anchor);
        std::printf("%-13s first paint %8.2f ms, anchor %8.2f ms, ratio %.2f | keystroke %7.2f ms, anchor %7.2f ms, "
                    "ratio %.2f | %d rows, %d rounds, load %.2f\n",
                    label, f, fa, f / std::max(fa, 1e-3), k, ka, k / std::max(ka, 1e-3), int(names.size()), kRounds,
                    loadAverage());
    }
    std::printf("path standardizations during paints: %lld\n", paintStandardizations);
    return paintStandardizations == 0 ? 0 : 1;
}
