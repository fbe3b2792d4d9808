#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;

namespace rc {

// The title bar of a panel or list section: an icon (the caller's own, else
// a symbol), the localized title in the headline style, an accessory beside
// it, free space, the trailing widgets, and an optional divider below whose
// horizontal inset is fixed. Paddings 12 and 10 and the minimum height 44
// follow the text size.
class SectionHeaderView : public QWidget
{
    Q_OBJECT

public:
    struct Options {
        QString titleKey;
        std::optional<QString> systemImage;
        QWidget *customIcon = nullptr;     // taken over; wins over systemImage
        QWidget *titleAccessory = nullptr; // taken over
        QColor iconColor = QColor(152, 152, 157);
        bool showsDivider = false;
        double dividerHorizontalPadding = 0;
    };

    explicit SectionHeaderView(Options options, QWidget *parent = nullptr);

    // Appends a trailing widget at the right end.
    void addTrailing(QWidget *widget);

    QLabel *titleLabel() const { return m_title; }
    QLabel *symbolLabel() const { return m_symbol; }
    QWidget *bar() const { return m_bar; }
    QWidget *divider() const { return m_divider; }

private:
    void applyScale();

    Options m_options;
    QWidget *m_bar;
    QLabel *m_title;
    QLabel *m_symbol = nullptr;
    QWidget *m_divider = nullptr;
    QHBoxLayout *m_trailing;
};

} // namespace rc
