#pragma once

#include <QObject>
#include <QPointer>

namespace rc {

class UpdateChecker;

// Mirrors whether the updater can check for updates right now, for the
// check-for-updates menu item: false until the first main-loop turn after
// creation, then the updater's value, refreshed after every change. Each
// refresh reads the updater's value when it runs (not the value the change
// carried), and a refresh still queued when the model is destroyed is
// dropped. Main thread only.
class CheckForUpdatesViewModel : public QObject
{
    Q_OBJECT

public:
    // The updater may be null (the item then stays disabled) and may go away
    // before the model.
    explicit CheckForUpdatesViewModel(UpdateChecker *updater, QObject *parent = nullptr);
    ~CheckForUpdatesViewModel() override;

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    UpdateChecker *updater() const { return m_updater; }

    // The item's action.
    void checkForUpdates();

signals:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    void queueRefresh();
    void refresh();

    QPointer<UpdateChecker> m_updater;
    bool m_canCheckForUpdates = false;
};

} // namespace rc
