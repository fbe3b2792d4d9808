#pragma once

#include <QString>

namespace rc {

class AwaitableFileWriter;

// What a load saw of a store file that it could not take whole.
struct StoreFileLoadIssues {
    bool unreadable = false;     // unreadable, undecodable, or of another version
    qsizetype skippedRecords = 0; // records left out; the good ones loaded

    bool any() const { return unreadable || skippedRecords > 0; }
};

// The rule for a store file that loaded in part or not at all: the good
// records load, and before the first save replaces the file the original is
// kept aside, once, so that nothing it held is lost; the log names how many
// records were skipped. Any thread.
void applyStoreLoadRule(AwaitableFileWriter &writer, const StoreFileLoadIssues &issues, const QString &tag);

} // namespace rc
