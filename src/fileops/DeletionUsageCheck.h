#pragma once

#include "model/UsageGap.h"

#include <QString>

namespace rc {

// What deleting media needs to know of the file usage state (the usage
// manager implements it; the coordinator installs it). Main thread.
class DeletionUsageCheck
{
public:
    virtual ~DeletionUsageCheck() = default;

    // Whether the usage state is complete: restored and fully built, not
    // merely partially ready. Until then nothing may be deleted.
    virtual bool isUsageReady() const = 0;

    // Whether a library uses the file now, asked of the current index right
    // before the file is deleted (a library may have started using it since
    // the list was made).
    virtual bool isInUseNow(const QString &path) const = 0;

    // The libraries Reelcask should know of and does not (a monitored folder
    // it could not read, a library without an analysis): while any is left,
    // a file no known library uses may still be used by one of them, so
    // nothing may be deleted.
    virtual UsageGaps usageGaps() const { return {}; }
};

// The check in force until a usage manager is installed: never ready, every
// file in use, so that no deletion can happen on a guess.
class RefusingDeletionUsageCheck final : public DeletionUsageCheck
{
public:
    bool isUsageReady() const override { return false; }
    bool isInUseNow(const QString &) const override { return true; }
};

} // namespace rc
