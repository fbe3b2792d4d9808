#pragma once

#include <QByteArray>

#include <optional>

namespace rc {

// The user-defaults values of the one-time migration of the older
// single-folder setting: the bookmark of the one folder it kept, and the flag
// that records that the migration ran. Read and written in the application's
// one user-defaults domain (appSettingsFilePath(), looked up at each call);
// a value of another type reads as absent. Main thread.
class LegacyFolderSetting
{
public:
    static constexpr const char *kMigratedKey = "foldersManagerMigrated";
    static constexpr const char *kBookmarkKey = "LastSelectedDirectoryBookmark";

    bool isMigrated() const;
    void setMigrated();
    // Nothing when the value is missing, empty or not data.
    std::optional<QByteArray> lastSelectedDirectoryBookmark() const;
};

} // namespace rc
