#pragma once

#include "ui/FileIcons.h"
#include "../linkstatus/LinkStatusTesting.h"

#include "managemedia/AutoRelinkView.h"
#include "managemedia/CurrentDistributionPanel.h"
#include "managemedia/DestinationChooser.h"
#include "managemedia/ExternalizeTarget.h"
#include "managemedia/PaintedRow.h"
#include "managemedia/ProjectionBar.h"
#include "managemedia/RecoveryPolicy.h"
#include "managemedia/StatusLegend.h"
#include "platform/FileManagerActions.h"

#include <QSignalSpy>

namespace rc::test {

// Answers every alert with the next scripted answer (the last one repeats)
// and keeps what it was shown.
class ScriptedAlerts final : public managemedia::AlertPresenter
{
public:
    QList<managemedia::AlertAnswer> answers{{-1, false}};
    QList<managemedia::AlertSpec> shown;
    void present(const managemedia::AlertSpec &spec,
                 std::function<void(const managemedia::AlertAnswer &)> answered) override
    {
        shown.append(spec);
        answered(answers.size() > 1 ? answers.takeFirst() : answers.first());
    }
};

class RecordingFileManager final : public platform::FileManagerActions
{
public:
    QList<QStringList> revealed;
    void reveal(const QStringList &paths) override { revealed.append(paths); }
    bool open(const QString &) override { return true; }
};

inline FCPMediaFile mediaFile(const QString &name)
{
    FCPMediaFile file;
    file.id = QUuid::createUuid();
    file.name = name;
    file.url = "/lib/" + name;
    return file;
}

inline AlternativeCandidate candidate(const QString &volume, const QString &path, qint64 size = 1000,
                                      SizeMatchKind kind = SizeMatchKind::exact,
                                      CandidateMatchingMode mode = CandidateMatchingMode::exactName)
{
    AlternativeCandidate c;
    c.id = QUuid::createUuid();
    c.volumeName = volume;
    c.path = path;
    c.sizeBytes = size;
    c.sizeString = "1 KB";
    c.sizeMatchKind = kind;
    c.matchingMode = mode;
    return c;
}

inline RelinkEntry brokenEntry(const QString &name, QList<AlternativeCandidate> alternatives, bool offline = false,
                               qint64 size = 1000)
{
    RelinkEntry row;
    row.id = QUuid::createUuid();
    row.brokenFile.id = row.id;
    row.brokenFile.name = name;
    row.alternatives = std::move(alternatives);
    row.isOfflineDrive = offline;
    row.displaySizeBytes = size;
    row.status = RelinkEntryStatus::of(RelinkEntryStatus::Kind::ready);
    return row;
}

// A manage-media window on a LinkStatusRig, with scripted alerts and a
// recording file manager as its reveal.
struct WindowRig {
    LinkStatusRig rig;
    ScriptedAlerts alerts;
    RecordingFileManager files;
    FileIcons icons;
    managemedia::AutoRelinkViewInputs inputs;
    std::unique_ptr<managemedia::AutoRelinkView> view;
    QList<RelinkResult> completed;
    int closes = 0;
    int reanalyses = 0;
    int indexRefreshes = 0;

    WindowRig()
    {
        inputs.reveal = [this](const QString &path) { files.reveal({path}); };
        inputs.originalFiles = {mediaFile("orig.mov")};
        inputs.symlinkedFiles = {mediaFile("link.mov")};
        inputs.lockedTabs = allRelinkModes(); // as the libraries page opens it
        inputs.onRelinkCompleted = [this](const RelinkResult &result) { completed.append(result); };
        inputs.onClose = [this] { ++closes; };
        inputs.onReanalyzeRequested = [this] { ++reanalyses; };
        inputs.onIndexChangeRefresh = [this] { ++indexRefreshes; };
    }
    ~WindowRig()
    {
        view.reset();
    }

    AutoRelinkViewModel &model() { return *rig.model; }
    const AutoRelinkViewState &state() const { return rig.state(); }
    // Entries are already loaded: appearing starts no load over them.
    void markLoaded()
    {
        rig.model->publish(&AutoRelinkViewState::linkStatusHydrationLevel, LinkStatusHydrationLevel::full,
                           AutoRelinkField::linkStatusHydrationLevel);
    }
    managemedia::AutoRelinkView &open(QSize size = QSize(960, 560))
    {
        view = std::make_unique<managemedia::AutoRelinkView>(inputs, *rig.model, *rig.linkStatus, rig.relink.preferences,
                                                             icons);
        view->setAlertPresenter(&alerts);
        view->resize(size);
        return *view;
    }
};

// A row of each kind: an original with two copies on Media, a link whose
// place on another volume can be chosen, a link whose drive is away, and a
// broken link.
struct TabFixture {
    QString media, other, gone;
    LinkStatusEntry original, healthy, offline, broken;
};

inline TabFixture tabFixture(WindowRig &w)
{
    TabFixture f;
    f.media = w.rig.media();
    f.other = w.rig.relink.env.makeVolume("Other");
    w.rig.relink.volumes.setVolume(f.other, "Other");
    f.gone = w.rig.relink.env.volumesFolder() + "/Gone";
    f.original = originalEntry("orig.mov", w.rig.library + "/Original Media/orig.mov",
                               {locationOf("Media", f.media + "/A/orig.mov"), locationOf("Media", f.media + "/B/orig.mov")},
                               4000);
    f.original.cachedSizeString = "4 KB";
    f.healthy = linkEntry("healthy.mov", f.other + "/healthy.mov", {locationOf("Media", f.media + "/C/healthy.mov")}, 3000);
    f.healthy.currentVolumeName = f.healthy.allLocations[0].volumeName = "Other";
    f.healthy.cachedRelativePath = QString();
    f.offline = linkEntry("offline.mov", f.gone + "/offline.mov", {}, 3000);
    f.offline.resolutionState = LinkResolutionState::unmounted;
    f.broken = linkEntry("broken.mov", f.media + "/X/broken.mov", {}, 3000);
    f.broken.resolutionState = LinkResolutionState::missing;
    return f;
}

} // namespace rc::test
