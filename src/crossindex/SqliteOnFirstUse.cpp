// SQLite is loaded when it is first called, not with the program: the
// stores open their databases after the window's first paint, which waited
// for the library's mapping and relocations (1.3 ms on one core, of a bare
// window's 30). Each SQLite function this program calls is defined here
// with the header's own prototype (a mismatch does not compile) and forwards
// to the library's own, looked up once.
//
// The project's code reaches SQLite through this library; it links to none
// of SQLite's libraries.

#include <sqlite3.h>

#include "platform/LibraryOnFirstUse.h"

#include <QtGlobal>

namespace {

// Opened once, by the first caller of any thread; kept for the process.
void *symbol(const char *name)
{
    static const rc::LibraryOnFirstUse<1> library({"libsqlite3.so.0"});
    if (!library.opened())
        qFatal("SQLite cannot be loaded: %s", library.failure().c_str());
    return library.requiredSymbol(name, "SQLite");
}

} // namespace

#define RC_FORWARD(result, name, parameters, arguments) \
    RC_FORWARD_ON_FIRST_USE(symbol, result, name, parameters, arguments)

extern "C" {

// Connections
RC_FORWARD(int, sqlite3_open, (const char *filename, sqlite3 **db), (filename, db))
RC_FORWARD(int, sqlite3_open_v2, (const char *filename, sqlite3 **db, int flags, const char *vfs),
           (filename, db, flags, vfs))
RC_FORWARD(int, sqlite3_close, (sqlite3 * db), (db))
RC_FORWARD(int, sqlite3_close_v2, (sqlite3 * db), (db))
RC_FORWARD(int, sqlite3_busy_timeout, (sqlite3 * db, int ms), (db, ms))
RC_FORWARD(int, sqlite3_get_autocommit, (sqlite3 * db), (db))
RC_FORWARD(void, sqlite3_progress_handler, (sqlite3 * db, int steps, int (*handler)(void *), void *context),
           (db, steps, handler, context))
RC_FORWARD(const char *, sqlite3_errmsg, (sqlite3 * db), (db))
RC_FORWARD(const char *, sqlite3_errstr, (int code), (code))

// Statements
RC_FORWARD(int, sqlite3_prepare_v2, (sqlite3 * db, const char *sql, int bytes, sqlite3_stmt **statement, const char **tail),
           (db, sql, bytes, statement, tail))
RC_FORWARD(int, sqlite3_step, (sqlite3_stmt * statement), (statement))
RC_FORWARD(int, sqlite3_reset, (sqlite3_stmt * statement), (statement))
RC_FORWARD(int, sqlite3_finalize, (sqlite3_stmt * statement), (statement))
RC_FORWARD(int, sqlite3_clear_bindings, (sqlite3_stmt * statement), (statement))
RC_FORWARD(int, sqlite3_bind_blob, (sqlite3_stmt * statement, int index, const void *value, int bytes, void (*destructor)(void *)),
           (statement, index, value, bytes, destructor))
RC_FORWARD(int, sqlite3_bind_text, (sqlite3_stmt * statement, int index, const char *value, int bytes, void (*destructor)(void *)),
           (statement, index, value, bytes, destructor))
RC_FORWARD(int, sqlite3_bind_double, (sqlite3_stmt * statement, int index, double value), (statement, index, value))
RC_FORWARD(int, sqlite3_bind_int64, (sqlite3_stmt * statement, int index, sqlite3_int64 value), (statement, index, value))
RC_FORWARD(int, sqlite3_bind_null, (sqlite3_stmt * statement, int index), (statement, index))
RC_FORWARD(int, sqlite3_column_count, (sqlite3_stmt * statement), (statement))
RC_FORWARD(const char *, sqlite3_column_name, (sqlite3_stmt * statement, int column), (statement, column))
RC_FORWARD(int, sqlite3_column_type, (sqlite3_stmt * statement, int column), (statement, column))
RC_FORWARD(const void *, sqlite3_column_blob, (sqlite3_stmt * statement, int column), (statement, column))
RC_FORWARD(int, sqlite3_column_bytes, (sqlite3_stmt * statement, int column), (statement, column))
RC_FORWARD(const unsigned char *, sqlite3_column_text, (sqlite3_stmt * statement, int column), (statement, column))
RC_FORWARD(double, sqlite3_column_double, (sqlite3_stmt * statement, int column), (statement, column))
RC_FORWARD(int, sqlite3_column_int, (sqlite3_stmt * statement, int column), (statement, column))
RC_FORWARD(sqlite3_int64, sqlite3_column_int64, (sqlite3_stmt * statement, int column), (statement, column))

} // extern "C"
