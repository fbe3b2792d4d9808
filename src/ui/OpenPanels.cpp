#include "ui/OpenPanels.h"

#include "core/PathNormalizer.h"

#include <qcoro/qcorosignal.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QRegularExpression>
#include <QSortFilterProxyModel>

namespace rc {
namespace {

constexpr char kMainWindowName[] = "mainWindow";

bool desktopDialogAllowed = true;

// The outermost library bundle of `path`, when the path is one or lies in one.
std::optional<QString> bundleHolding(const QString &path)
{
    QString walk = QDir::cleanPath(path);
    std::optional<QString> outermost;
    while (!walk.isEmpty() && walk != QDir::rootPath()) {
        if (isLibraryBundleName(walk))
            outermost = walk;
        const QString up = QFileInfo(walk).path();
        if (up == walk)
            break;
        walk = up;
    }
    return outermost;
}

// Hides library bundles from the folder panel.
class HideLibraryBundles final : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files)
            return true;
        const QModelIndex index = files->index(row, 0, parent);
        return !(files->isDir(index) && isLibraryBundleName(files->fileName(index)));
    }
};

} // namespace

bool isLibraryBundleName(const QString &path)
{
    return QFileInfo(QDir::cleanPath(path)).fileName().endsWith(QStringLiteral(".fcpbundle"), Qt::CaseInsensitive);
}

void OpenPanel::setDesktopDialogAllowed(bool allowed)
{
    desktopDialogAllowed = allowed;
}

OpenPanel::OpenPanel(const QString &message, bool multipleSelection, QWidget *parent) : QFileDialog(parent)
{
    // Set first: the widget dialog's views, which the lines below reach,
    // exist only once the dialog is known to be the widget one.
    setOption(QFileDialog::DontUseNativeDialog, !desktopDialogAllowed);
    setOption(QFileDialog::ShowDirsOnly, true);
    setFileMode(QFileDialog::Directory);
    setAcceptMode(QFileDialog::AcceptOpen);
    setLabelText(QFileDialog::LookIn, message);
    setWindowTitle(message);
    if (multipleSelection) {
        // The folder mode of Qt's dialog takes one folder; its views can
        // still select several.
        for (auto *view : findChildren<QAbstractItemView *>(QStringLiteral("listView")))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (auto *view : findChildren<QAbstractItemView *>(QStringLiteral("treeView")))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    if (auto *files = findChild<QFileSystemModel *>())
        connect(files, &QFileSystemModel::rootPathChanged, this, [this](const QString &folder) {
            // After the dialog has finished its own move there.
            QMetaObject::invokeMethod(this, [this, folder] { folderShown(folder); }, Qt::QueuedConnection);
        });
}

MediaFolderPanel::MediaFolderPanel(const QString &message, bool multipleSelection, QWidget *parent)
    : OpenPanel(message, multipleSelection, parent)
{
    setProxyModel(new HideLibraryBundles(this));
}

void MediaFolderPanel::folderShown(const QString &folder)
{
    if (!isInsideLibraryBundle(folder))
        return;
    QString outside = QDir::cleanPath(folder);
    while (isInsideLibraryBundle(outside) && outside != QDir::rootPath())
        outside = QFileInfo(outside).path();
    // Going back out leaves what the user typed as it was.
    auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const QString typed = edit ? edit->text() : QString();
    setDirectory(outside);
    if (edit && edit->text() != typed)
        edit->setText(typed);
}

OpenPanel::Review MediaFolderPanel::review(const QStringList &chosen) const
{
    // A bundle, or a folder inside one, is passed on as chosen: the caller
    // refuses it with its reason rather than the panel reopening unexplained.
    return {chosen, std::nullopt};
}

QStringList MediaFolderPanel::chosenPaths() const
{
    // The dialog's own answer maps the typed path through the view's model,
    // which has no row for a hidden bundle: a path into one came back as
    // the root of the disk. The typed names are taken as they stand.
    const auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const QString typed = edit ? edit->text().trimmed() : QString();
    if (typed.isEmpty())
        return selectedFiles();
    QStringList names;
    if (typed.startsWith(u'"')) {
        static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
        for (const QRegularExpressionMatch &match : quoted.globalMatch(typed))
            names.append(match.captured(1));
    } else {
        names.append(typed);
    }
    const QDir shown = directory();
    QStringList paths;
    for (QString name : std::as_const(names)) {
        if (name == u'~' || name.startsWith(QStringLiteral("~/")))
            name = QDir::homePath() + name.mid(1);
        const QString path = QDir::cleanPath(shown.absoluteFilePath(name));
        if (!paths.contains(path))
            paths.append(path);
    }
    return paths;
}

LibraryBundlePanel::LibraryBundlePanel(const QString &message, bool multipleSelection, QWidget *parent)
    : OpenPanel(message, multipleSelection, parent)
{
}

void LibraryBundlePanel::folderShown(const QString &folder)
{
    const QString path = QDir::cleanPath(folder);
    if (!isInsideLibraryBundle(path) || result() == QDialog::Accepted)
        return;
    QString bundle = path;
    while (!isLibraryBundleName(bundle) && bundle != QDir::rootPath())
        bundle = QFileInfo(bundle).path();
    // Going into a bundle is how a double click chooses it.
    m_chosenBundle = {bundle};
    setDirectory(QFileInfo(bundle).path());
    done(QDialog::Accepted);
}

QStringList LibraryBundlePanel::chosenPaths() const
{
    return m_chosenBundle.isEmpty() ? selectedFiles() : m_chosenBundle;
}

OpenPanel::Review LibraryBundlePanel::review(const QStringList &chosen) const
{
    QStringList bundles;
    for (const QString &path : chosen) {
        const std::optional<QString> bundle = bundleHolding(path);
        // An ordinary folder is walked into, never chosen.
        if (!bundle)
            return {{}, QDir::cleanPath(path)};
        if (!bundles.contains(*bundle))
            bundles.append(*bundle);
    }
    return {bundles, std::nullopt};
}

void LibraryBundlePanel::accept()
{
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty())
        return;
    bool allBundles = true;
    for (const QString &path : chosen)
        allBundles = allBundles && isLibraryBundleName(path) && QFileInfo(path).isDir();
    if (allBundles) {
        m_chosenBundle.clear();
        QFileDialog::accept();
        return;
    }
    // An ordinary folder is walked into, never chosen.
    if (chosen.size() == 1 && QFileInfo(chosen.first()).isDir())
        setDirectory(chosen.first());
}

QWidget *openPanelHostWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String(kMainWindowName) && window->isVisible())
            return window;
    return QApplication::activeWindow();
}

QCoro::Task<std::optional<QStringList>> present(OpenPanel *panel)
{
    QPointer<OpenPanel> guard(panel);
    QPointer<QWidget> host = openPanelHostWindow();
    if (host) {
        panel->setParent(host, panel->windowFlags());
        panel->setWindowModality(Qt::WindowModal);
    } else {
        panel->setWindowModality(Qt::ApplicationModal);
    }
    for (;;) {
        panel->open();
        const int result = co_await qCoro(panel, &QDialog::finished);
        if (!guard)
            co_return std::nullopt;
        const OpenPanel::Review review =
            result == QDialog::Accepted ? panel->review(panel->chosenPaths()) : OpenPanel::Review{};
        if (review.reopenAt) {
            panel->setDirectory(*review.reopenAt);
            continue;
        }
        panel->deleteLater();
        // The window under the panel takes the keyboard back. On X11 its
        // focus-in can arrive while the closing panel still blocks it and be
        // passed to the panel, which then goes: no window is active, and Tab
        // moves a focus nothing shows.
        QTimer::singleShot(0, host, [host] {
            if (host && host->isVisible() && !QApplication::activeWindow())
                QApplication::setActiveWindow(host);
        });
        if (review.chosen.isEmpty())
            co_return std::nullopt;
        co_return review.chosen;
    }
}

QCoro::Task<std::optional<QStringList>> pickFolders(QString message, bool multipleSelection)
{
    co_return co_await present(new MediaFolderPanel(message, multipleSelection));
}

QCoro::Task<std::optional<QStringList>> pickLibraryBundles(QString message, bool multipleSelection)
{
    co_return co_await present(new LibraryBundlePanel(message, multipleSelection));
}

} // namespace rc
