#pragma once

#include <QListView>
#include <QString>

#include <functional>
#include <optional>

namespace rc {

// A vertical list of equal rows: a QListView in uniform-height mode whose
// spacing is in points and follows the text size. One model, one delegate,
// never a widget per row.
class UniformRowListView : public QListView
{
    Q_OBJECT

public:
    explicit UniformRowListView(std::optional<double> spacing = std::nullopt, QWidget *parent = nullptr);

    // Pinned section headers: the title of the section a row belongs to
    // (none for a row outside any). The view paints the header of the
    // topmost visible row's section over the top of the viewport while the
    // rows scroll beneath it.
    using SectionOf = std::function<std::optional<QString>(int row)>;
    void setPinnedSections(SectionOf sectionOf);
    std::optional<QString> pinnedSection() const;
    double pinnedHeaderHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SectionOf m_sectionOf;
};

} // namespace rc
