#include "wiring/ApplicationStartup.h"

#include "bootstrap/StartupBootstrapManager.h"
#include "fileops/FileOperationJournal.h"
#include "fileops/JournalRecovery.h"
#include "fileops/MediaDeletionService.h"
#include "pages/mediafolders/views/MediaDeletionAlerts.h"
#include "shell/BootstrapScreenSource.h"
#include "shell/FileManagerFailureAlert.h"
#include "storage/StorageFacade.h"
#include "storage/TerminationFlush.h"
#include "wiring/ApplicationServices.h"

namespace rc {

void prepareApplicationStorage()
{
    TerminationFlush::shared().installSignalHandlers();
    removeStaleStoreTemporaries();
    if (JournalRecovery::hasJournals())
        FileOperationJournal::holdNewOperations();
}

void installApplicationAlerts()
{
    static MediaDeletionAlerts alerts;
    applicationDeletionServices().prompts = &alerts;
    // A reveal or an open the desktop cannot carry out says so.
    installFileManagerFailureAlert();
}

std::unique_ptr<StartupScreenSource> applicationStartupScreen()
{
    return std::make_unique<BootstrapScreenSource>(StartupBootstrapManager::shared());
}

} // namespace rc
