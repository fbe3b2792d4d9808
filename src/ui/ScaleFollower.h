#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace rc {

// Runs `apply` now and again on every font change of `host`: that event is
// when the window's text size reached the host (applyUITextSize changes the
// root's font, which Qt passes down to every widget that keeps the tree's
// font, so a host must not set a font of its own). Lives as long as the host
// (its parent).
class ScaleFollower final : public QObject
{
    Q_OBJECT

public:
    ScaleFollower(QWidget *host, std::function<void()> apply);

    // Runs `apply` again: for a host that was built apart from its window
    // and set its own font then (no later font change reaches a widget
    // whose font is all its own).
    void reapply();

protected:
    // Also on a move into another window, whose scale may differ.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_apply;
    // Guards against the host's own setFont in `apply` re-entering.
    bool m_applying = false;
};

} // namespace rc
