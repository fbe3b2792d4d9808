#pragma once

#include "appservices/KeyboardListNavigator.h"
#include "pages/libraries/views/MediaListInputs.h"
#include "pages/libraries/views/LibraryMediaListModel.h"
#include "pages/libraries/views/MediaRowDelegate.h"
#include "ui/FileManagerRequests.h"

#include <QWidget>

#include <functional>

class QLabel;
class QListView;
class QStackedWidget;
class QThreadPool;

namespace rc {

class FileIcons;

class SectionHeaderView;
class SymlinkSizeLoader;

// A titled list of one library's original or link media: the header with
// its count, the rows (kind glyph, name, a link's folder, size, reveal
// button or unreachable badge) or the empty message. A link list asks the
// size loader for unknown sizes and counts its valid links on a worker,
// once for each list it is given.
class MediaFileListSection : public QWidget
{
    Q_OBJECT
public:
    MediaFileListSection(QString titleKey, QString headerSystemImage, KeyboardListNavigator<QUuid> *navigator,
                         SymlinkSizeLoader *sizeLoader, FileIcons &icons, FileManagerRequests files,
                         QWidget *parent = nullptr);

    void setInputs(MediaListInputs inputs);
    const MediaListInputs &inputs() const { return m_inputs; }
    // The header's count as shown.
    QString headerCountText() const;
    qint64 calculatedValidCount() const { return m_calculatedValidCount; }
    LibraryMediaListModel &listModel() { return m_model; }
    QListView *listView() const { return m_list; }
    MediaRowDelegate *rowDelegate() const { return m_delegate; }
    // The worker that counts valid links; tests give their own.
    std::function<qint64(const QList<FCPMediaFile> &)> countValidLinks;

signals:
    void fileTapped(const rc::FCPMediaFile &file);
    // The valid links of the current list have been counted.
    void validCountFinished();

private:
    void startListTask();
    void refreshHeader();

    MediaListInputs m_inputs;
    QString m_listKey;
    quint64 m_taskRevision = 0;
    qint64 m_calculatedValidCount = 0;
    KeyboardListNavigator<QUuid> *m_navigator;
    SymlinkSizeLoader *m_sizeLoader;
    FileIcons &m_icons;
    FileManagerRequests m_files;
    LibraryMediaListModel m_model;
    SectionHeaderView *m_header = nullptr;
    QLabel *m_count = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_empty = nullptr;
    QListView *m_list = nullptr;
    MediaRowDelegate *m_delegate = nullptr;
};

} // namespace rc
