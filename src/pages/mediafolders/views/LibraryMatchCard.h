#pragma once

#include "model/FolderAnalysisResult.h"

#include <QFrame>
#include <QUuid>

#include <functional>
#include <optional>

class QToolButton;

namespace rc {

class FileIcons;

// The matched files of an expanded card: painted rows (the kit's file row)
// of which only those in the exposed area are drawn, so a library with
// thousands of matches costs its visible rows only.
class MatchedFileList final : public QWidget
{
    Q_OBJECT
public:
    explicit MatchedFileList(FileIcons &icons, QWidget *parent = nullptr);
    void setFiles(QList<MatchedFile> files);
    void setHighlight(std::optional<QUuid> id, bool isSectionActive);
    const QList<MatchedFile> &files() const { return m_files; }
    double rowHeight() const;
    QSize sizeHint() const override;

    std::function<void(const MatchedFile &file)> onFileSelected;
    // A row's reveal button; empty: nothing is revealed.
    std::function<void(const QString &path)> onReveal;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRectF revealRect(const QRectF &row) const;
    FileIcons &m_icons;
    QList<MatchedFile> m_files;
    std::optional<QUuid> m_highlight;
    bool m_sectionActive = true;
};

// One library in the analysis panel: its icon, name and location with a
// reveal button; in the folder form with a chevron and, expanded, its
// matched files sorted by kind and name.
class LibraryMatchCard final : public QFrame
{
    Q_OBJECT
public:
    struct Inputs {
        LibraryMatch match;
        bool isFileSelected = false;
        std::optional<QUuid> highlightedFileId;
        bool isExpanded = false;
        bool isSectionActive = true;
    };
    // `reveal` shows a path in the file manager (the card's library, a
    // matched file); empty: nothing is revealed.
    LibraryMatchCard(Inputs inputs, std::function<void(const MatchedFile &)> onFileSelected,
                     std::function<void()> onToggleExpand, std::function<void(const QString &path)> reveal,
                     FileIcons &icons, QWidget *parent = nullptr);

    void setHighlight(std::optional<QUuid> id, bool isSectionActive);
    QToolButton *chevron() const { return m_chevron; }
    MatchedFileList *fileList() const { return m_files; }
    const Inputs &inputs() const { return m_inputs; }

private:
    Inputs m_inputs;
    QToolButton *m_chevron = nullptr;
    MatchedFileList *m_files = nullptr;
};

} // namespace rc
