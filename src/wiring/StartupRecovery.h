#pragma once

#include "fileops/JournalPlaces.h"
#include "fileops/JournalRecovery.h"
#include "wiring/ApplicationPageModels.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <qcoro/qcorotask.h>

class QMessageBox;
class QWidget;

namespace rc {

class VolumeEventService;

// The places a journal's recovery may act in: every stored library, the
// registered media folders, the monitored folders and page 3's
// destinations, as their stores hold them on the disk and as the running
// models hold them now. Main thread; the small stores' files are read on a
// worker. A store that cannot be read makes the places incomplete.
QCoro::Task<JournalPlaces> knownJournalPlaces(ApplicationPageModels models);

// What a recovery's disk work did reaches the rest of the program: the
// files it left at their new places take their stored records (every
// library's links, its index rows, media folders and snapshots) there by
// the follow-up a live move uses, the libraries whose own entries changed
// kind are analysed again as after a live embed or relocate, and, once all
// of that is on the disk, the journals that ended go. The window says in a
// few lines what was finished, what waits for which drive and what was kept
// aside. Main thread; gives the notice it opened on `window`, nullptr when
// there was nothing to say. `done`, when given, is called once the journals
// that ended are gone.
QMessageBox *followUpStartupRecovery(const ApplicationPageModels &models, const JournalRecovery::Result &recovery,
                                     QWidget *window, std::function<void()> done = {});

// The recovery of cut-off file operations while the program runs: once
// after the start, holding new operations back until its disk work is done
// (prepareApplicationStorage holds them from the first moment), and again
// each time a drive mounts while a journal waits for one. The disk work of
// a pass runs on a thread of its own. Main thread.
class JournalRecoveryRunner : public QObject
{
    Q_OBJECT
public:
    JournalRecoveryRunner(ApplicationPageModels models, QWidget *window, VolumeEventService &volumes,
                          QObject *parent = nullptr);
    ~JournalRecoveryRunner() override;

    // The first pass, when the journal folder holds anything; otherwise
    // only lets new operations go.
    void start();

    bool isWaitingForDrive() const { return m_waiting; }

signals:
    // A pass has ended, the journals it settled gone (a marker for tests).
    void passEnded();

private:
    QCoro::Task<> runPass(bool holding);
    void volumeMounted();

    ApplicationPageModels m_models;
    QPointer<QWidget> m_window;
    QThreadPool m_worker;
    bool m_running = false;
    bool m_again = false;
    bool m_waiting = false;
};

} // namespace rc
