#pragma once

#include "core/CancellationToken.h"
#include "relink/AllFilesDistribution.h"

#include <QSet>
#include <QString>

namespace rc {

class AutoRelinkViewModel;

// The link-status, externalize and media-change half of the manage-media
// model, which lives above this folder and attaches itself to one model.
// Without it the model keeps its own simpler distribution and validation.
class LinkStatusComponent
{
public:
    virtual ~LinkStatusComponent() = default;
    // The distribution of the rows over the volumes and its common scale,
    // for the model's state as it is now. Main thread.
    virtual AllFilesDistribution volumeDistribution(const AutoRelinkViewModel &model) const = 0;
    // Starts checking which known locations of the rows still exist, passing
    // over the paths in `skip`; cancelling the token stops it. Main thread.
    virtual CancellationToken startLocationValidation(AutoRelinkViewModel &model, qint64 generation,
                                                      QSet<QString> skip) = 0;
};

} // namespace rc
