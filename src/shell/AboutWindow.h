#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

namespace rc {

class AppPreferences;

// The about window's content: the icon, the name, the tagline, a button that
// writes to the support address, the version and build, the copyright line.
// 380 points wide times uiFontScale, as high as its content.
class AboutView : public QWidget
{
    Q_OBJECT

public:
    explicit AboutView(QWidget *parent = nullptr);

    // "about_version_format" filled with the short version and the build
    // ("?" for what the build does not state).
    static QString versionLine();
};

// Opens the about window, or brings the open one forward: at most one exists;
// closing it lets it go, and the next show() builds a new one, centred, with
// the text size of that moment. The window cannot be resized; it is moved by
// dragging its background.
class AboutWindowPresenter : public QObject
{
    Q_OBJECT

public:
    static AboutWindowPresenter &shared();

    // Built at the text size of `preferences`.
    void show(AppPreferences &preferences);
    QWidget *window() const { return m_window; }

private:
    QPointer<QWidget> m_window;
};

} // namespace rc
