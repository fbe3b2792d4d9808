#pragma once

#include "fileops/FileJobControl.h"
#include "fileops/FileJobResult.h"
#include "relink/RelinkSeams.h"
#include "relink/RelinkTypes.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

namespace rc {

class AutoRelinkViewModel;

// Applies the fix-broken tab's choices: each ready, shown row with a chosen
// candidate has its link re-pointed (a candidate found by another name is
// renamed first). Main thread, a part of the manage-media model, which it
// holds weakly across every suspension.
class FixBrokenApply
{
public:
    explicit FixBrokenApply(AutoRelinkViewModel &model);
    FixBrokenApply(const FixBrokenApply &) = delete;
    FixBrokenApply &operator=(const FixBrokenApply &) = delete;

    // `job`'s cancel is read between files: the rows it stops go back to
    // ready, their links untouched. Its progress counts the links re-pointed.
    // The result has one item per row of the run (by the row's id and its
    // link's path): re-pointed, failed, or undone.
    QCoro::Task<FileJobResult> applyFixBroken(FileJobControl job);
    // The rows re-pointed so far and where each link now points.
    RelinkResult relinkResult() const;
    // Probes the new target, then re-points the row's link (a missing
    // reference gets its link made): changedMeanwhile when the link no
    // longer is what the row was listed with. Any thread.
    static SymlinkSwapOutcome executeRelink(const RelinkEntry &row, const QString &newTargetPath,
                                            RelinkFileOperations &operations);
    // Whether the link leads nowhere now, as the listing judges it. Any thread.
    static bool isStillBroken(const FCPMediaFile &link);

private:
    AutoRelinkViewModel &m_model;
    // Where each applied row's link now points (a renamed file's new path).
    QHash<QUuid, QString> m_appliedTargets;
};

} // namespace rc
