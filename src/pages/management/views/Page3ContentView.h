#pragma once

#include <QWidget>

#include <memory>

namespace rc {

class Page3ViewModel;
class Page3DropActions;
class MonitoredFoldersManager;

// The root of page 3: the library list above the media panel on the left,
// the destination tab bar and the destination panel on the right. Holds
// only presentation state; every decision belongs to the page model.
class Page3ContentView : public QWidget
{
    Q_OBJECT
public:
    // `folders` null: the list shows the page model's library only.
    Page3ContentView(Page3ViewModel &model, MonitoredFoldersManager *folders, QWidget *parent = nullptr);
    ~Page3ContentView() override;

    Page3ViewModel &model() const { return m_model; }
    // Tests: drop routing goes through these actions instead of the model's.
    void setDropActions(std::unique_ptr<Page3DropActions> actions);
    Page3DropActions &dropActions() const { return *m_dropActions; }

private:
    Page3ViewModel &m_model;
    std::unique_ptr<Page3DropActions> m_dropActions;
};

} // namespace rc
