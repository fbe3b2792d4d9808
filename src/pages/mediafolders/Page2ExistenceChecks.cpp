#include "pages/mediafolders/Page2ExistenceChecks.h"

#include "pages/mediafolders/Page2RegisteredFolders.h"
#include "pages/mediafolders/Page2Selection.h"
#include "platform/EntryIdentity.h"
#include "platform/SymbolicLink.h"
#include "platform/WhenFinished.h"

#include <QtConcurrent/QtConcurrentRun>

namespace rc {

Page2ExistenceChecks::Page2ExistenceChecks(Page2Selection &selection, Page2RegisteredFolders &registered,
                                           QObject *parent)
    : QObject(parent)
    , m_selection(selection)
    , m_registered(registered)
{
}

void Page2ExistenceChecks::checkExistence(const QString &url, SelectionKind selection)
{
    QFuture<bool> exists = QtConcurrent::run([url] { return platform::existsFollowingLinks(url); });
    platform::whenFinished(exists, this, [this, url, selection](bool present) {
        if (present) {
            if (m_selection.missingPaths().contains(url)) {
                QSet<QString> missing = m_selection.missingPaths();
                missing.remove(url);
                m_selection.setMissingPaths(std::move(missing));
            }
        } else {
            markMissingIfStillSelected(url, selection);
        }
        emit existenceCheckFinished(url);
    });
}

void Page2ExistenceChecks::markMissingIfStillSelected(const QString &url, SelectionKind selection)
{
    const std::optional<QString> &selected =
        selection == SelectionKind::folder ? m_selection.selectedFolderURL() : m_selection.selectedFileURL();
    if (selected != url || m_registered.isInsideOfflineFolder(url) || m_selection.missingPaths().contains(url))
        return;
    QSet<QString> missing = m_selection.missingPaths();
    missing.insert(url);
    m_selection.setMissingPaths(std::move(missing));
}

void Page2ExistenceChecks::checkFileExistence(const QString &url, FCPMediaFile provisional)
{
    struct Answer {
        bool exists = false;
        std::optional<QString> linkTarget;
    };
    QFuture<Answer> answer = QtConcurrent::run([url] {
        Answer a;
        a.exists = platform::existsFollowingLinks(url);
        if (a.exists)
            a.linkTarget = platform::symbolicLinkDestination(url);
        return a;
    });
    platform::whenFinished(answer, this, [this, url, provisional](const Answer &a) {
        if (!a.exists) {
            markMissingIfStillSelected(url, SelectionKind::file);
        } else {
            if (m_selection.missingPaths().contains(url)) {
                QSet<QString> missing = m_selection.missingPaths();
                missing.remove(url);
                m_selection.setMissingPaths(std::move(missing));
            }
            if (m_selection.selectedFileURL() == url && a.linkTarget) {
                FCPMediaFile link = provisional;
                link.isSymlink = true;
                link.symlinkTarget = a.linkTarget;
                m_selection.setCachedFCPMediaFile(link);
            }
        }
        emit existenceCheckFinished(url);
    });
}

void Page2ExistenceChecks::checkSelectionExists(std::optional<QString> fileURL, std::optional<QString> folderURL)
{
    if (fileURL)
        checkExistence(*fileURL, SelectionKind::file);
    if (folderURL)
        checkExistence(*folderURL, SelectionKind::folder);
}

} // namespace rc
