#pragma once

#include "appservices/KeyboardListNavigator.h"
#include "model/FCPLibraryInfo.h"
#include "model/MediaFilter.h"
#include "pages/libraries/views/EventListModel.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QListView;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace rc {

class FileIcons;

class ElidedLabel;
class FCPLibraryWatcher;
class Page1ViewModel;
class RenderStatsCard;

// The live figures shown instead of the stored ones: only while the watcher
// watches this very library and has figures.
std::optional<FCPBasicInfo> liveBasicInfo(bool isWatching, const std::optional<FCPBasicInfo> &current,
                                          const std::optional<QString> &watchedPath,
                                          const std::optional<FCPLibraryInfo> &library);

// One line of the basic information column.
struct InfoLine {
    QString label;
    QString value;
    bool operator==(const InfoLine &) const = default;
};
QList<InfoLine> basicInfoLines(const FCPLibraryInfo &library, const std::optional<FCPBasicInfo> &live);

// A tap on an event: toggles between that event and everything.
MediaFilter toggledEventFilter(const MediaFilter &current, const FCPEvent &event);

// The lower part of the left column: the selected library's header, its
// figures beside the render and cache card, and its events, which filter
// the page's media lists. Without a library: the glyph and a hint.
class LibraryInfoView : public QWidget
{
    Q_OBJECT
public:
    LibraryInfoView(Page1ViewModel &model, FCPLibraryWatcher *watcher, RenderStatsCard *card, FileIcons &icons,
                    QWidget *parent = nullptr);

    void setLibrary(std::optional<FCPLibraryInfo> library);
    void setAnalyzing(bool analyzing);
    const std::optional<FCPLibraryInfo> &library() const { return m_library; }
    QList<InfoLine> shownInfoLines() const { return m_lines; }
    KeyboardListNavigator<QUuid> &eventNavigator() { return m_eventNavigator; }
    EventListModel &eventModel() { return m_events; }
    QListView *eventList() const { return m_eventList; }
    RenderStatsCard *card() const { return m_card; }
    void toggleEventFilter(const FCPEvent &event);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshInfo();
    void configureEventNavigator(const QList<FCPEvent> &events);
    // The event list is never shorter than its first rows.
    void keepFirstEventRowsInSight();

    Page1ViewModel &m_model;
    FCPLibraryWatcher *m_watcher;
    FileIcons &m_icons;
    std::optional<FCPLibraryInfo> m_library;
    KeyboardListNavigator<QUuid> m_eventNavigator;
    EventListModel m_events;
    QList<InfoLine> m_lines;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_name = nullptr;
    ElidedLabel *m_folder = nullptr;
    QWidget *m_detail = nullptr;
    QScrollArea *m_figures = nullptr;
    QVBoxLayout *m_infoColumn = nullptr;
    QListView *m_eventList = nullptr;
    RenderStatsCard *m_card = nullptr;
};

} // namespace rc
