#pragma once

#include <QTreeView>

#include <optional>

namespace rc::managemedia {

class FixBrokenDelegate;

class FixBrokenTreeView final : public QTreeView
{
    Q_OBJECT
public:
    FixBrokenTreeView(FixBrokenDelegate *delegate, QWidget *parent = nullptr);
    // The section whose header stands pinned at the top now.
    std::optional<int> pinnedSection() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FixBrokenDelegate *m_delegate;
};

} // namespace rc::managemedia
