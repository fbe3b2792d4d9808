#pragma once

#include <qcoro/qcorotask.h>

#include <QFileDialog>
#include <QStringList>

#include <optional>

class QWidget;

namespace rc {

// The open panels of the application: the desktop's own file chooser where
// the platform has one (its portal, GTK's or KDE's, as Qt's platform theme
// says), with its bookmarks and drives, else Qt's widget dialog. An editor
// library (a ".fcpbundle" folder, one item on the Mac) is one item here too:
// the widget dialog keeps to that as the user moves through it, and what any
// dialog chose is reviewed by the same rule when it closes.

// The panels' common part: a dialog in its folder mode, with the message,
// and, in the widget dialog, a watch on every folder it goes to, however it
// got there (a double click, the path field, the sidebar, the history).
class OpenPanel : public QFileDialog
{
    Q_OBJECT
public:
    // What the user chose once the panel was accepted.
    virtual QStringList chosenPaths() const { return selectedFiles(); }

    // A choice judged by the panel's rule: the paths to take, or the folder
    // to show the panel again on (the rule refuses the choice there, as the
    // widget dialog's own accept would).
    struct Review {
        QStringList chosen;
        std::optional<QString> reopenAt;
    };
    virtual Review review(const QStringList &chosen) const = 0;

    // Whether panels made from now on may be the desktop's dialog; off, they
    // are Qt's widget dialog, which tests drive (the desktop's dialog is
    // another process's window).
    static void setDesktopDialogAllowed(bool allowed);

protected:
    OpenPanel(const QString &message, bool multipleSelection, QWidget *parent);
    virtual void folderShown(const QString &folder) = 0;
};

// Choosing media folders: library bundles are not offered (neither shown nor
// entered; going into one goes back to the folder holding it). What is
// chosen is exactly the folder named: the path typed (a bundle, or a folder
// inside one, included: the caller refuses it with its reason), else the
// folders selected, never a folder the view could not show in its place.
class MediaFolderPanel : public OpenPanel
{
    Q_OBJECT
public:
    MediaFolderPanel(const QString &message, bool multipleSelection, QWidget *parent = nullptr);
    QStringList chosenPaths() const override;
    Review review(const QStringList &chosen) const override;

protected:
    void folderShown(const QString &folder) override;
};

// Choosing library bundles: a bundle is chosen, never entered (going into
// it, or into a folder inside it, chooses it); ordinary folders are walked
// through but cannot be chosen, and files are not shown.
class LibraryBundlePanel : public OpenPanel
{
    Q_OBJECT
public:
    LibraryBundlePanel(const QString &message, bool multipleSelection, QWidget *parent = nullptr);
    void accept() override;
    QStringList chosenPaths() const override;
    Review review(const QStringList &chosen) const override;

protected:
    void folderShown(const QString &folder) override;

private:
    QStringList m_chosenBundle;
};

// Whether `path` names a library bundle: its last piece ends in ".fcpbundle",
// in any case.
bool isLibraryBundleName(const QString &path);

// The window a panel is shown on: the main window, else the active window,
// else none (the panel then stands alone).
QWidget *openPanelHostWindow();

// Shows the configured panel (as a sheet of the host window when there is
// one) and waits for it; takes ownership. A choice the panel's review
// refuses shows the panel again where the review says. The chosen paths in
// the panel's order, or nothing when it was cancelled or nothing was chosen.
QCoro::Task<std::optional<QStringList>> present(OpenPanel *panel);

QCoro::Task<std::optional<QStringList>> pickFolders(QString message, bool multipleSelection);
QCoro::Task<std::optional<QStringList>> pickLibraryBundles(QString message, bool multipleSelection);

} // namespace rc
