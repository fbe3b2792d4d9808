#pragma once

#include "appservices/UsageEventLog.h"
#include "core/Clock.h"

#include <QObject>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace rc {

class AnalysisTaskManager;
class FileUsageService;
class MediaFoldersService;
class MediaFolderEventBus;
class Page2StateSync;

// Page 2's folder analysis pipeline and the adding of folders. The
// pipeline is the task manager's weighted run of owner page2: it waits for
// the folder's scan and its subfolders' analysis (polled every 250 ms, up
// to an hour on a local volume and three on another), brings the usage
// service up to date and syncs the page. Adding registers the chosen
// folders one by one, then runs the pipeline of each new one in turn. A
// QObject of the GUI thread; its coroutines hold it through a QPointer.
class Page2Pipeline : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{250};

    struct Services {
        MediaFoldersService &registry;
        FileUsageService &usage;
        AnalysisTaskManager &tasks;
        Clock &clock;
        MediaFolderEventBus &eventBus;
        // Empty: no event is sent.
        UsageEventLog logEvent;
    };

    Page2Pipeline(Services services, Page2StateSync &stateSync, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page2Pipeline)

    QCoro::Task<> startFolderAnalysisPipeline(QUuid folderID);
    // Registers the chosen folders, exactly as chosen: a folder that may not
    // receive media (the root, a system folder, one of the program's own, a
    // folder inside a library) may not be a media folder either, and is
    // refused with its reason (folderRefused) before anything is registered.
    QCoro::Task<> addFolders(QStringList urls);
    // Standardized, each once, in order, without those inside another.
    static QStringList normalizeSelectedFolderURLs(const QStringList &urls);

signals:
    // A chosen folder that is not registered, and why (the alert's text).
    void folderRefused(const QString &folder, const QString &reason);

private:
    // True when the wait gave up at its poll limit.
    QCoro::Task<bool> waitForFolder(QUuid folderID, bool isLocal, bool loading);

    Services m_services;
    Page2StateSync &m_stateSync;
};

} // namespace rc
