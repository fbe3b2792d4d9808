#pragma once

#include <QListView>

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
};

} // namespace rc
