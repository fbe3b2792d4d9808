#pragma once

// A click on one of page 2's folder rows the way a user's waits in the
// window's queue (a posted press and release), and the wait for the
// analysis pane's first paint that shows what the click asked for.

#include "model/FolderAnalysisResult.h"
#include "pages/mediafolders/Page2Selection.h"
#include "pages/mediafolders/Page2ViewModel.h"
#include "pages/mediafolders/views/FolderListModel.h"
#include "pages/mediafolders/views/MediaFolderListView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

#include <functional>

namespace rc::bench {

// Runs the event loop until `done` holds or `limitMs` passed; false then.
template<typename Done>
bool spinUntil(Done done, int limitMs = 120000)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Notes the first paint of the pane that shows the expected folder with a
// result the caller accepts.
class PaneWatch final : public QObject
{
public:
    using Shows = std::function<bool(const FolderAnalysisResult &)>;

    PaneWatch(Page2ViewModel &model, QWidget &pane) : m_model(model) { pane.installEventFilter(this); }

    void expect(const QString &url, Shows shows)
    {
        m_url = url;
        m_shows = std::move(shows);
        m_paintedAt = -1;
        m_timer.start();
    }
    // Ms from expect() to that paint; -1 while none came.
    double paintedAt() const { return m_paintedAt; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_paintedAt < 0 && m_model.selection().selectedFolderURL() == m_url
            && m_shows && m_shows(m_model.selection().analysisResult()))
            m_paintedAt = double(m_timer.nsecsElapsed()) / 1e6;
        return false;
    }

private:
    Page2ViewModel &m_model;
    QString m_url;
    Shows m_shows;
    double m_paintedAt = -1;
    QElapsedTimer m_timer;
};

// Ms from the posted click on `url`'s row until the pane painted what
// `shows` accepts; -1 when the row is not listed or the paint never came.
inline double clickFolderRow(FolderListView &list, PaneWatch &watch, const QString &url, PaneWatch::Shows shows,
                             int limitMs = 30000)
{
    const auto *rows = static_cast<const FolderListModel *>(list.model());
    const int row = rows->rowOf(url);
    if (row < 0)
        return -1;
    const QRect rect = list.visualRect(rows->index(row, 0));
    const QPointF at(rect.left() + rect.width() * 0.4, rect.center().y());
    const QPointF global = list.viewport()->mapToGlobal(at);
    watch.expect(url, std::move(shows));
    QCoreApplication::postEvent(list.viewport(),
                                new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {}));
    QCoreApplication::postEvent(list.viewport(), new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                                  Qt::NoButton, {}));
    if (!spinUntil([&] { return watch.paintedAt() >= 0; }, limitMs))
        return -1;
    return watch.paintedAt();
}

} // namespace rc::bench
