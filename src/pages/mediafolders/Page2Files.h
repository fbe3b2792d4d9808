#pragma once

#include "model/FCPMediaFile.h"
#include "model/FolderAnalysisResult.h"
#include "model/MediaFile.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace rc {

class Page2ExistenceChecks;
class Page2LibraryMatches;
class Page2RegisteredFolders;
class Page2Rows;
class Page2Selection;
class Page2SelectionAnalysis;

// Selecting a file on page 2: a file of the folder list (previewed at once
// in a provisional form, then analysed and checked), a matched file of the
// analysis pane, or a file the full-screen viewer steps to, with the lists
// that viewer steps through. A QObject of the GUI thread.
class Page2Files : public QObject
{
    Q_OBJECT
public:
    // The metadata preloader's jobs of a file's folder to the front (empty:
    // nothing).
    using PrioritizeFolder = std::function<void(const QString &fileURL)>;

    Page2Files(PrioritizeFolder prioritizeFolder, Page2RegisteredFolders &registered, Page2Rows &rows,
               Page2LibraryMatches &matches, Page2Selection &selection, Page2ExistenceChecks &existence,
               Page2SelectionAnalysis &analysis, QObject *parent = nullptr);
    Q_DISABLE_COPY(Page2Files)

    void selectFile(const MediaFile &file);
    void selectMatchedFile(const MatchedFile &file);
    // The matched file's card opens and the match list takes the keyboard,
    // while a folder is selected.
    void focusMatchedFile(const MatchedFile &file);
    // The viewer stepped to a file: in the folder list or among the matches,
    // whichever has the keyboard.
    void selectPreviewItem(const FCPMediaFile &item);
    // The selected file's folder, by media kind then name.
    QList<FCPMediaFile> previewSiblingFiles() const;
    // The files of the library match that holds the selected file.
    QList<FCPMediaFile> libraryMatchPreviewFiles() const;

    // What the preview shows of a file until its own record is read.
    static FCPMediaFile provisionalPreview(const MediaFile &file);
    static FCPMediaFile provisionalPreview(const MatchedFile &file);

private:
    PrioritizeFolder m_prioritizeFolder;
    Page2RegisteredFolders &m_registered;
    Page2Rows &m_rows;
    Page2LibraryMatches &m_matches;
    Page2Selection &m_selection;
    Page2ExistenceChecks &m_existence;
    Page2SelectionAnalysis &m_analysis;
};

} // namespace rc
