#pragma once

namespace rc {

class DatabaseActor;

// The tables and indexes of "cross.sqlite". Every statement runs through the
// connection, so that a failure is logged and a damaged file is noticed as
// for any other statement; a failure leaves the rest to run.
//
// Creates what is missing; harmless on a database that has it all.
void createCrossIndexTables(DatabaseActor &db);
// Sets "PRAGMA user_version" to 1 when it is still 0 (a new file).
void markCrossIndexSchemaVersion(DatabaseActor &db);

} // namespace rc
