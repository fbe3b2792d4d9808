#pragma once

#include <qcoro/qcorotask.h>

#include <QFileDialog>
#include <QStringList>

#include <optional>

class QWidget;

namespace rc {

// The open panels of the application. Qt's own dialog, not the desktop's, so
// that an editor library (a ".fcpbundle" folder, one item on the Mac) is
// treated as one item here too.

// The panels' common part: Qt's dialog in its folder mode, with the message,
// and a watch on every folder it goes to, however it got there (a double
// click, the path field, the sidebar, the history).
class OpenPanel : public QFileDialog
{
    Q_OBJECT
public:
    // What the user chose once the panel was accepted.
    virtual QStringList chosenPaths() const { return selectedFiles(); }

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
// one) and waits for it; takes ownership. The chosen paths in the panel's
// order, or nothing when it was cancelled or nothing was chosen.
QCoro::Task<std::optional<QStringList>> present(OpenPanel *panel);

QCoro::Task<std::optional<QStringList>> pickFolders(QString message, bool multipleSelection);
QCoro::Task<std::optional<QStringList>> pickLibraryBundles(QString message, bool multipleSelection);

} // namespace rc
