#pragma once

#include <QString>

#include <expected>

namespace rc {

// The application's storage folder: the user's data folder (XDG_DATA_HOME,
// Application Support on the Mac) + "com.Quillmoor.reelcask". Every JSON file
// and the database live in it.
QString storageFolderPath();

// The program's cache folder: the user's cache folder (XDG_CACHE_HOME) +
// "com.Quillmoor.reelcask". Only composes it.
QString cacheFolderPath();

// The path of a file in the storage folder. Only composes it: creates and
// checks nothing.
QString storageFileURL(const QString &fileName);

// Creates the storage folder (with missing parents) on every call; an existing
// folder is no error. Does nothing while a factory reset is in progress. The
// error text describes why the folder could not be made.
std::expected<void, QString> ensureStorageDirectory();

// Removes what writes that were killed before their commit left in the
// storage folder and in the folders directly inside it (the per-file stores'
// folders): the temporaries of the one atomic writer whose process no longer
// runs (platform::removeStaleTemporaries). Nothing else is touched, and no
// link is followed into another folder. Runs once at start, on the calling
// thread; gives how many were removed.
int removeStaleStoreTemporaries();

// Raised by the factory reset before it resets any store; never cleared. While
// it is set the store writers write nothing and the storage folder is not
// created again. Thread-safe.
bool globalFactoryResetInProgress();
void setGlobalFactoryResetInProgress();
// Tests only: lower the flag again.
void resetGlobalFactoryResetFlagForTesting();

} // namespace rc
