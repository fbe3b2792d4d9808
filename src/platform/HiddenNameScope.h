#pragma once

#include <QString>

namespace rc::platform {

// The hidden working names the file operations make beside a place (a
// copy's partial, an overwrite's set-aside, a link made beside its place,
// an entry set aside for its removal, a probe link): each is
// ".<name>.rc-<role>-<token>-<random hex>" while a run's scope is open on
// the thread that makes it, ".<name>.rc-<role>-<random hex>" outside any.
// The token is the run's own (its journal's), so that the recovery of a cut
// run removes only what that run made, never a name another run (or anyone)
// left.
//
// A scope lasts as long as the object; scopes nest (the inner one counts)
// and belong to the thread that opened them. Open one in each worker that
// does a run's disk work.
class HiddenNameScope
{
public:
    explicit HiddenNameScope(QString token);
    ~HiddenNameScope();
    HiddenNameScope(const HiddenNameScope &) = delete;
    HiddenNameScope &operator=(const HiddenNameScope &) = delete;

private:
    QString m_previous;
};

// The token of this thread's innermost scope; empty outside every scope.
QString hiddenNameToken();

// What every hidden name of `role` beside an entry called `name` begins
// with, for a run's `token` (empty: the names made outside a scope, with no
// token): ".<name>.rc-<role>-" and, with a token, "<token>-".
QString hiddenNamePrefix(const QString &name, const QString &role, const QString &token);

// Whether `token` has the form a run's token has (8 lower-case hex digits):
// only such a token is ever put into a name or looked for.
bool isHiddenNameToken(const QString &token);

} // namespace rc::platform
