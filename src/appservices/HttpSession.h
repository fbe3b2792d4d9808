#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace rc {

// What the updater and the analytics client ask of HTTP, behind an interface
// of our own. The implementation, over Qt Network's access manager, is a
// module of its own (appservices/http), opened when the first session is
// made: linked with the program, Qt Network and what it brings (Kerberos,
// GSSAPI, libproxy) were loaded by every start before the window's first
// paint, where most starts send nothing. The module links Qt and nothing of
// ours; only the types declared here cross over.

struct HttpAnswer {
    // Empty when the request succeeded (a 2xx answer).
    std::optional<QString> failure;
    // The body received; a body past the get's limit is a failure.
    QByteArray body;
    bool tooLarge = false;
};

// One access manager's requests. Each request's `done` is called once, on
// the thread that made the session, unless the session goes first: then no
// request in flight is answered. A request with no progress for `timeoutMs`
// fails.
class HttpSession
{
public:
    virtual ~HttpSession() = default;
    // A body that grows past `maxBytes` stops the transfer and fails with
    // `tooLarge`.
    virtual void get(const QUrl &url, qint64 maxBytes, int timeoutMs, std::function<void(HttpAnswer)> done) = 0;
    virtual void post(const QUrl &url, const QByteArray &body, const QString &contentType, int timeoutMs,
                      std::function<void(HttpAnswer)> done) = 0;
};

// A new session of the module's, which is opened at the first call (from
// the GUI thread) and kept for the life of the process. Without the module
// (missing, or not what this program was built with) there is no session:
// the first call logs why, every call returns null, and the clients send
// nothing.
std::unique_ptr<HttpSession> makeHttpSession();

// Where a client takes its session from: makeHttpSession, or a test's own.
using HttpSessionMaker = std::function<std::unique_ptr<HttpSession>()>;

// The module's one entry point: a new session.
using HttpSessionEntry = HttpSession *(*)();
inline constexpr char kHttpSessionEntry[] = "rc_makeHttpSession";

} // namespace rc
