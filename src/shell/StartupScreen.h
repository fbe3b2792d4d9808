#pragma once

#include "shell/StartupScreenSource.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;

namespace rc {

class DonutProgressView;

// The start-up screen the main window shows until the restore is ready
// (also while it is only partially ready): a progress ring, the title, the
// current step's text with the finished steps in a box below it, and the
// percentage. After a failure it shows the failure in red and a retry button,
// usable once no run is in progress. Follows the source as it publishes,
// while it is shown.
class StartupScreen : public QWidget
{
    Q_OBJECT

public:
    explicit StartupScreen(StartupScreenSource &source, QWidget *parent = nullptr);

    // For tests and the start-up timing.
    QString shownMessage() const;
    bool isShowingFailure() const;
    bool isDetailBoxShown() const;
    bool isRetryEnabled() const;
    QString percentageText() const;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();
    void applyScale();

    QPointer<StartupScreenSource> m_source;
    DonutProgressView *m_ring = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_failure = nullptr;
    QPushButton *m_retry = nullptr;
    QScrollArea *m_detailBox = nullptr;
    QLabel *m_details = nullptr;
    QLabel *m_percentage = nullptr;
    // What the source published while the screen was hidden.
    bool m_waitingForShow = true;
};

} // namespace rc
