#pragma once

#include "model/LibrarySortOrder.h"
#include "ui/ScaledFont.h"

#include <QColor>
#include <QToolButton>
#include <QWidget>

#include <optional>

class QPainter;

namespace rc {

class AppPreferences;
class FileIcons;
class SortPopover;

// The parent location shown before a library's name: the parent folder in
// the volume-first display form, its last `depth` folders when a depth is
// given (none at 0), empty without a library.
QString libraryPathPrefix(const std::optional<QString> &libraryPath, std::optional<int> parentDepth);
// The bundle's name without its extension.
QString libraryDisplayName(const std::optional<QString> &libraryPath);

// One library on one line: "prefix/" (giving way from its start first), the
// library's icon and its name.
class LibraryPathLabel : public QWidget
{
    Q_OBJECT

public:
    struct Options {
        std::optional<QString> libraryPath;
        TextStyle fontStyle = TextStyle::body;
        std::optional<QFont::Weight> nameWeight;
        double iconSize = 16;
        std::optional<int> parentDepth;
        QColor foreground = QColor(255, 255, 255, 217);
    };

    LibraryPathLabel(FileIcons &icons, Options options, QWidget *parent = nullptr);
    QString prefix() const { return libraryPathPrefix(m_options.libraryPath, m_options.parentDepth); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    FileIcons &m_icons;
    Options m_options;
};

// The sort button of a list and its popover: field and order of one scope,
// read from and written to that scope's two preferences only. The marks are
// read from the preferences each time the popover opens or they change.
class LibrarySortMenu : public QToolButton
{
    Q_OBJECT

public:
    enum class Scope { library, mediaFolder, mediaFile };

    LibrarySortMenu(Scope scope, AppPreferences &preferences, QWidget *parent = nullptr);
    SortPopover *popover() const { return m_popover; }
    QAction *fieldAction(LibrarySortField field) const;
    QAction *orderAction(LibrarySortDirection direction) const;

private:
    void refreshMarks();
    LibrarySortField field() const;
    LibrarySortDirection direction() const;

    Scope m_scope;
    AppPreferences &m_preferences;
    SortPopover *m_popover = nullptr;
    QList<QAction *> m_fields;
    QList<QAction *> m_orders;
};

} // namespace rc
