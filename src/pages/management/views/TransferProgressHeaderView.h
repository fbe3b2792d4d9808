#pragma once

#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QResizeEvent;
class QToolButton;

namespace rc {

class Clock;
class TransferActivityState;

namespace page3 {

// One line of the running transfer: bar, percentage, remaining time that
// counts down once a second on the page's clock, cancel.
class TransferProgressHeaderView : public QWidget
{
    Q_OBJECT
public:
    TransferProgressHeaderView(TransferActivityState &activity, Clock &clock, std::function<void()> onCancel,
                               QWidget *parent = nullptr);
    QString remainingText() const;
    bool isWide() const { return m_wide; }
    void tick(); // the once-a-second repaint of the remaining time
    // For owners whose cancel is a request the run answers later.
    void setCancelDisabled(bool disabled);
    void setCancelHelp(const QString &help);
    QToolButton *cancelButton() const { return m_cancel; }
    // For a header drawn on one folder's card: shown only while the running
    // transfer is that folder's, never for another card's run.
    void setDestinationId(const QUuid &destinationId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void chooseLayout();
    TransferActivityState &m_activity;
    Clock &m_clock;
    QProgressBar *m_bar;
    QLabel *m_percent;
    QLabel *m_separator;
    QLabel *m_remaining;
    QToolButton *m_cancel;
    bool m_wide = true;
    std::optional<QUuid> m_destinationId;
};

} // namespace page3
} // namespace rc
