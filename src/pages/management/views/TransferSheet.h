#pragma once

#include <QColor>
#include <QDialog>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace rc::page3 {

// What Return does in a sheet. A sheet whose primary action replaces or
// deletes files refuses Return for it: Cancel is then the default button.
enum class SheetReturnKey { triggersPrimary, triggersCancel };

struct SheetButtonBarSpec {
    std::function<void()> cancelAction;     // empty: no cancel button
    QString cancelTitle = QStringLiteral("cancel"); // catalog key
    QString primaryTitle;                   // display text
    bool primaryDisabled = false;
    std::optional<QColor> primaryTint;      // absent: the accent colour
    std::function<void()> primaryAction;
    SheetReturnKey returnKey = SheetReturnKey::triggersPrimary;
};

// The usual footer of a sheet: cancel on the leading side, the prominent
// primary button on the trailing side. Return and Escape go through
// handleKey, never through Qt's choice of a default button, so focus moving
// onto a button cannot change what a keypress does.
class SheetButtonBar : public QWidget
{
    Q_OBJECT
public:
    explicit SheetButtonBar(SheetButtonBarSpec spec, QWidget *parent = nullptr);

    void setPrimaryDisabled(bool disabled);
    void setReturnKey(SheetReturnKey key);
    SheetReturnKey returnKey() const { return m_spec.returnKey; }

    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *primaryButton() const { return m_primary; }
    // The button Return presses, or null when Return does nothing.
    QPushButton *defaultButton() const;

    // Return, Enter and Escape: runs the bound action and says whether the
    // key was taken. A disabled primary takes Return and does nothing.
    bool handleKey(int key);
    void cancel();

private:
    void applyDefault();
    SheetButtonBarSpec m_spec;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_primary = nullptr;
};

struct TransferSheetScaffoldSpec {
    QString iconSystemName;
    QColor iconColor;
    QString title;                 // display text
    std::optional<QString> subtitle; // absent or empty: no subtitle
    int width = 600;               // points, not scaled
};

// The shared frame of page 3's sheets: symbol, title and subtitle, the
// sheet's content, a divider and its footer, in a column of fixed width.
class TransferSheetScaffold : public QWidget
{
    Q_OBJECT
public:
    TransferSheetScaffold(const TransferSheetScaffoldSpec &spec, QWidget *content, QWidget *footer,
                          QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

private:
    QLabel *m_title;
    QLabel *m_subtitle = nullptr;
};

// A window-modal sheet around a scaffold whose keys go to its button bar.
// Closing the window any other way counts as Escape.
class TransferSheet : public QDialog
{
    Q_OBJECT
public:
    explicit TransferSheet(QWidget *parent = nullptr);
    void setScaffold(TransferSheetScaffold *scaffold, SheetButtonBar *bar);
    SheetButtonBar *buttonBar() const { return m_bar; }
    TransferSheetScaffold *scaffold() const { return m_scaffold; }
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TransferSheetScaffold *m_scaffold = nullptr;
    SheetButtonBar *m_bar = nullptr;
};

} // namespace rc::page3
