#pragma once

#include "model/FolderAnalysisResult.h"
#include "pages/mediafolders/views/Page2ViewRules.h"

#include <QDateTime>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace rc {

class FileIcons;

class AnalysisTaskManager;
class DonutProgressView;
class DuplicateListModel;
class DuplicateListView;
class LibraryMatchCard;

// The right-hand panel of page 2: the analysis of the selected folder or
// file (summary figures, duplicates, the libraries that use or could use
// its files) or the state that stands in for it. It decides nothing: every
// choice comes from its inputs, every click goes to one of its actions.
class FolderAnalysisResultView final : public QWidget
{
    Q_OBJECT
public:
    struct Inputs {
        FolderAnalysisResult result;
        bool isAnalyzing = false;
        std::optional<QString> selectedFolderName;
        bool isFileSelected = false;
        bool connectableHeader = false;
        std::optional<QDateTime> lastAnalyzedAt;
        std::optional<QUuid> expandedLibraryId;
        bool isSectionActive = false;
        std::optional<QUuid> highlightedFileId; // the analysis navigator's focus
        bool isFolderMissing = false;
        bool isFileMissing = false;
        // The missing file's name is not text the system could give back
        // (bytes that are no UTF-8 were read as replacement characters): it
        // is not gone, its name cannot be read.
        bool isFileNameUnreadable = false;
        bool canDeleteUnused = false;
        // What keeps "unused" unknown (the libraries not known), one
        // sentence each; empty when every library is known.
        QStringList unknownUsageReasons;
    };
    struct Actions {
        std::function<void(const MatchedFile &file)> onMatchedFileSelected;
        std::function<void(const QUuid &id)> onLibraryFileClicked;
        std::function<void(const QUuid &id)> onToggleLibraryExpand;
        std::function<void()> onReanalyzeRequested;
        std::function<void()> onReanalyzeFileRequested;
        std::function<void()> onDeleteUnusedRequested;
        // A reveal button of a duplicate, a library or a matched file.
        std::function<void(const QString &path)> onReveal;
    };

    FolderAnalysisResultView(AnalysisTaskManager &tasks, FileIcons &icons, Actions actions, QWidget *parent = nullptr);

    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return m_inputs; }
    AnalysisPanelState state() const { return m_state; }

    // For tests and the screen.
    QPushButton *deleteUnusedButton() const { return m_deleteUnused; }
    QPushButton *reanalyzeButton() const { return m_reanalyze; }
    QList<LibraryMatchCard *> cards() const { return m_cards; }
    QLabel *lastAnalyzedLabel() const { return m_lastAnalyzed; }
    QStringList figureTexts() const; // "label=value" of the summary figures
    QWidget *summaryCard() const { return m_summary; }
    QWidget *duplicatesCard() const { return m_duplicates; }
    // The note saying why no file counts as unused (null when none is shown).
    QLabel *unknownUsageNote() const { return m_unknownUsage; }
    DuplicateListView *duplicateList() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showState();
    void rebuildResult();
    void updateProgress();
    QWidget *makeSummary();
    QWidget *makeDuplicates();
    QWidget *makeLibrarySection();

    AnalysisTaskManager &m_tasks;
    FileIcons &m_icons;
    Actions m_actions;
    Inputs m_inputs;
    AnalysisPanelState m_state = AnalysisPanelState::nothingSelected;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_lastAnalyzed = nullptr;
    // The informational page.
    QWidget *m_infoPage = nullptr;
    QLabel *m_infoSymbol = nullptr;
    QLabel *m_infoTitle = nullptr;
    QLabel *m_infoDescription = nullptr;
    // The analysing page.
    QWidget *m_analysingPage = nullptr;
    DonutProgressView *m_ring = nullptr;
    // The missing page.
    QWidget *m_missingPage = nullptr;
    QLabel *m_missingTitle = nullptr;
    QLabel *m_missingFirst = nullptr;
    QLabel *m_missingSecond = nullptr;
    QPushButton *m_reanalyze = nullptr;
    // The result.
    QScrollArea *m_scroll = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QPushButton> m_deleteUnused;
    QPointer<QWidget> m_summary;
    QPointer<QLabel> m_unknownUsage;
    QPointer<QWidget> m_duplicates;
    // The duplicates card's rows outlive the card: a result that keeps some
    // of its copies keeps their rows.
    DuplicateListModel *m_duplicateRows = nullptr;
    QPointer<DuplicateListView> m_duplicateList;
    QList<LibraryMatchCard *> m_cards;
    QStringList m_figures;
    // What the built result shows, so that a focus move repaints rather
    // than rebuilds.
    struct Built {
        FolderAnalysisResult result;
        bool isFileSelected = false;
        bool connectableHeader = false;
        std::optional<QUuid> expandedLibraryId;
        bool canDeleteUnused = false;
        QStringList unknownUsageReasons;
    };
    std::optional<Built> m_built;
};

// The last-analysed line's date: one formatter for the process.
QString lastAnalyzedText(const QDateTime &when);

} // namespace rc
