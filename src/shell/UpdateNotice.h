#pragma once

#include <QObject>

namespace rc {

class UpdateChecker;
struct UpdateCheckResult;

// Tells the user what a check found: that a newer version exists, with a
// button that opens its page in the browser (nothing is downloaded or run);
// for a check the user asked for, also that the version is current or that
// the check failed. Background checks that find nothing new stay silent.
class UpdateNotice : public QObject
{
    Q_OBJECT

public:
    explicit UpdateNotice(UpdateChecker &updater, QObject *parent = nullptr);

private:
    void show(const UpdateCheckResult &result);
};

} // namespace rc
