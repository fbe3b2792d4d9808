#pragma once

#include "model/FCPMediaFile.h"
#include "preview/PreviewServices.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace rc {

// The inline player of page 1 as the page drives it: the selected file, the
// playback and full-screen flags the window's keys flip, and its two
// reports (a full-screen request, the loaded media's aspect).
class Page1PlayerBox : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setSelectedFile(const std::optional<FCPMediaFile> &file) = 0;
    // Each change of a flag's value asks once.
    virtual void setTogglePlaybackFlag(bool flag) = 0;
    virtual void setRequestFullScreenFlag(bool flag) = 0;

signals:
    // The file shown and what to run once full screen ends.
    void fullScreenRequested(const std::optional<rc::FCPMediaFile> &file, std::function<void()> onDismiss);
    void mediaAspectChanged(std::optional<double> aspect);
};

// The metadata panel beside the player.
class Page1InfoPanel : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setSelectedFile(const std::optional<FCPMediaFile> &file) = 0;
};

// The full-screen viewer's content: steps through `allFiles` from
// `initialFile` and reports the file shown last when it closes.
using FullScreenClose = std::function<void(const FCPMediaFile &shownLast)>;

// The preview library's player, panel and viewer, each on the services the
// screen was given.
Page1PlayerBox *makePlayerBox(const PreviewServices &services, QWidget *parent);
Page1InfoPanel *makeInfoPanel(const PreviewServices &services, QWidget *parent);
// `highPriority` holds the background work back while the viewer plays
// (true) and lets it go again (false).
QWidget *makeFullScreenMediaView(FCPMediaFile initialFile, QList<FCPMediaFile> allFiles, FullScreenClose onClose,
                                 std::function<void(bool)> highPriority, const PreviewServices &services,
                                 QWidget *parent);

} // namespace rc
