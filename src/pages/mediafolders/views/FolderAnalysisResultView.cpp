#include "pages/mediafolders/views/FolderAnalysisResultView.h"
#include "model/DateTimeFormat.h"

#include "core/AnalysisTaskManager.h"
#include "core/Localizable.h"
#include "model/UiText.h"
#include "pages/mediafolders/views/DuplicateListModel.h"
#include "pages/mediafolders/views/DuplicateListView.h"
#include "pages/mediafolders/views/LibraryMatchCard.h"
#include "pages/mediafolders/views/Page2Palette.h"
#include "pages/mediafolders/views/PanelShape.h"
#include "ui/DonutProgressView.h"
#include "ui/KindColors.h"
#include "ui/RebuiltFocus.h"
#include "ui/ScaleFollower.h"
#include "ui/ScaledFont.h"
#include "ui/ScaledLength.h"
#include "ui/ScaledLayouts.h"
#include "ui/SectionHeaderView.h"
#include "ui/ShellColors.h"
#include "ui/SymbolIcons.h"
#include "ui/UITextSizeScaling.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace rc {
namespace {

bool sameResultFace(const FolderAnalysisResult &a, const FolderAnalysisResult &b)
{
    if (a.totalFiles != b.totalFiles || a.usedFiles != b.usedFiles || a.reusableFiles != b.reusableFiles
        || a.libraryMatches.size() != b.libraryMatches.size()
        || a.duplicateFiles.has_value() != b.duplicateFiles.has_value())
        return false;
    for (qsizetype i = 0; i < a.libraryMatches.size(); ++i) {
        const LibraryMatch &x = a.libraryMatches.at(i);
        const LibraryMatch &y = b.libraryMatches.at(i);
        if (x.id != y.id || x.libraryPath != y.libraryPath || x.matchedFiles.size() != y.matchedFiles.size())
            return false;
        for (qsizetype j = 0; j < x.matchedFiles.size(); ++j)
            if (x.matchedFiles.at(j).id != y.matchedFiles.at(j).id)
                return false;
    }
    if (a.duplicateFiles) {
        if (a.duplicateFiles->size() != b.duplicateFiles->size())
            return false;
        for (qsizetype i = 0; i < a.duplicateFiles->size(); ++i)
            if (a.duplicateFiles->at(i).id != b.duplicateFiles->at(i).id)
                return false;
    }
    return true;
}

QLabel *styledLabel(const QString &text, TextStyle style, const QColor &color, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    setRelativeFont(label, textStyleFactor(style), bold || textStyleWeight(style) >= QFont::DemiBold);
    return label;
}

QLabel *symbolLabel(const QString &symbol, double side, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    new ScaleFollower(label, [label, symbol, side, color] {
        const int px = scaled(label, side);
        label->setPixmap(symbols::pixmap(symbol, px, color, label->devicePixelRatioF()));
    });
    return label;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

QString lastAnalyzedText(const QDateTime &when)
{
    // The locale's date and time, as the other pages write theirs.
    return UiText::format(QStringLiteral("마지막 분석 %@"), {formatDateTimeShort(when)});
}

FolderAnalysisResultView::FolderAnalysisResultView(AnalysisTaskManager &tasks, FileIcons &icons, Actions actions,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_tasks(tasks)
    , m_icons(icons)
    , m_actions(std::move(actions))
    , m_duplicateRows(new DuplicateListModel(this))
{
    setObjectName(QStringLiteral("folderAnalysisResult"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    SectionHeaderView::Options header;
    header.titleKey = QStringLiteral("analysis_result");
    header.systemImage = QStringLiteral("chart.bar.doc.horizontal");
    header.showsDivider = true;
    header.dividerHorizontalPadding = 8;
    auto *bar = new SectionHeaderView(header, this);
    m_lastAnalyzed = styledLabel(QString(), TextStyle::caption, shellcolors::secondaryText(), bar);
    bar->addTrailing(m_lastAnalyzed);
    column->addWidget(bar);

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);

    // Informational states.
    m_infoPage = new QWidget(m_stack);
    auto *info = new ScaledVBoxLayout(m_infoPage, 16, Qt::AlignCenter);
    m_infoPage->setLayout(info);
    info->addStretch();
    m_infoSymbol = new QLabel(m_infoPage);
    m_infoSymbol->setAlignment(Qt::AlignCenter);
    info->addWidget(m_infoSymbol);
    m_infoTitle = styledLabel(QString(), TextStyle::headline, shellcolors::secondaryText(), m_infoPage);
    m_infoTitle->setAlignment(Qt::AlignCenter);
    info->addWidget(m_infoTitle);
    m_infoDescription = styledLabel(QString(), TextStyle::caption, shellcolors::secondaryText(), m_infoPage);
    m_infoDescription->setAlignment(Qt::AlignCenter);
    m_infoDescription->setWordWrap(true);
    m_infoDescription->setContentsMargins(20, 0, 20, 0);
    info->addWidget(m_infoDescription);
    info->addStretch();
    m_stack->addWidget(m_infoPage);

    // Analysing.
    m_analysingPage = new QWidget(m_stack);
    auto *analysing = new ScaledVBoxLayout(m_analysingPage, 16, Qt::AlignCenter);
    m_analysingPage->setLayout(analysing);
    analysing->addStretch();
    m_ring = new DonutProgressView(20, 2.5, m_analysingPage);
    analysing->addWidget(m_ring, 0, Qt::AlignHCenter);
    QLabel *analysingText = styledLabel(localized(QStringLiteral("analyzing_folder")), TextStyle::headline,
                                        shellcolors::secondaryText(), m_analysingPage);
    analysingText->setAlignment(Qt::AlignCenter);
    analysing->addWidget(analysingText);
    analysing->addStretch();
    m_stack->addWidget(m_analysingPage);

    // Missing.
    m_missingPage = new QWidget(m_stack);
    auto *missing = new ScaledVBoxLayout(m_missingPage, 16, Qt::AlignCenter);
    m_missingPage->setLayout(missing);
    missing->addStretch();
    missing->addWidget(symbolLabel(QStringLiteral("questionmark.circle.fill"), 48, kindcolors::red(), m_missingPage));
    m_missingTitle = styledLabel(QString(), TextStyle::headline, kindcolors::primaryText(), m_missingPage);
    m_missingTitle->setObjectName(QStringLiteral("missingTitle"));
    m_missingTitle->setAlignment(Qt::AlignCenter);
    missing->addWidget(m_missingTitle);
    m_missingFirst = styledLabel(QString(), TextStyle::caption, shellcolors::secondaryText(), m_missingPage);
    m_missingSecond = styledLabel(QString(), TextStyle::caption, shellcolors::secondaryText(), m_missingPage);
    for (QLabel *line : {m_missingFirst, m_missingSecond}) {
        line->setAlignment(Qt::AlignCenter);
        line->setWordWrap(true);
        missing->addWidget(line);
    }
    m_reanalyze = new QPushButton(m_missingPage);
    m_reanalyze->setObjectName(QStringLiteral("reanalyzeButton"));
    connect(m_reanalyze, &QPushButton::clicked, this, [this] {
        const auto &action = m_state == AnalysisPanelState::folderMissing ? m_actions.onReanalyzeRequested
                                                                           : m_actions.onReanalyzeFileRequested;
        if (action)
            action();
    });
    missing->addWidget(m_reanalyze, 0, Qt::AlignHCenter);
    missing->addStretch();
    m_stack->addWidget(m_missingPage);

    m_scroll = new QScrollArea(m_stack);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAccessibleName(localized(QStringLiteral("analysis_result")));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_stack->addWidget(m_scroll);

    connect(&tasks, &AnalysisTaskManager::progressChanged, this, &FolderAnalysisResultView::updateProgress);
    connect(&tasks, &AnalysisTaskManager::isAnalyzingChanged, this, &FolderAnalysisResultView::updateProgress);
    showState();
}

void FolderAnalysisResultView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(panelShape(rect(), Qt::BottomRightCorner), page2palette::panelBackground());
}

void FolderAnalysisResultView::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    showState();
}

void FolderAnalysisResultView::updateProgress()
{
    const auto owner = m_tasks.ownerState(AnalysisOwner::page2);
    if (owner && owner->isAnalyzing)
        m_ring->setProgress(owner->progress);
    else
        m_ring->setProgress(std::optional<double>());
}

void FolderAnalysisResultView::showState()
{
    m_lastAnalyzed->setVisible(m_inputs.lastAnalyzedAt.has_value());
    if (m_inputs.lastAnalyzedAt)
        m_lastAnalyzed->setText(lastAnalyzedText(*m_inputs.lastAnalyzedAt));

    m_state = analysisPanelState({m_inputs.isFolderMissing, m_inputs.isFileMissing, m_inputs.isAnalyzing,
                                  m_inputs.result.totalFiles, m_inputs.selectedFolderName.has_value(),
                                  m_inputs.lastAnalyzedAt.has_value()});
    switch (m_state) {
    case AnalysisPanelState::folderMissing:
    case AnalysisPanelState::fileMissing: {
        const QString prefix = m_state == AnalysisPanelState::folderMissing ? QStringLiteral("folder_missing_")
                               : m_inputs.isFileNameUnreadable             ? QStringLiteral("file_name_unreadable_")
                                                                           : QStringLiteral("file_missing_");
        m_missingTitle->setText(localized(prefix + QStringLiteral("title")));
        m_missingFirst->setText(localized(prefix + QStringLiteral("description_1")));
        m_missingSecond->setText(localized(prefix + QStringLiteral("description_2")));
        m_reanalyze->setText(localized(prefix + QStringLiteral("reanalyze_button")));
        m_stack->setCurrentWidget(m_missingPage);
        return;
    }
    case AnalysisPanelState::analysing:
        updateProgress();
        m_stack->setCurrentWidget(m_analysingPage);
        return;
    case AnalysisPanelState::result: {
        const bool same = m_built && sameResultFace(m_built->result, m_inputs.result)
            && m_built->isFileSelected == m_inputs.isFileSelected
            && m_built->connectableHeader == m_inputs.connectableHeader
            && m_built->expandedLibraryId == m_inputs.expandedLibraryId
            && m_built->canDeleteUnused == m_inputs.canDeleteUnused
            && m_built->unknownUsageReasons == m_inputs.unknownUsageReasons;
        if (!same)
            rebuildResult();
        for (LibraryMatchCard *card : std::as_const(m_cards))
            card->setHighlight(m_inputs.highlightedFileId, m_inputs.isSectionActive);
        m_stack->setCurrentWidget(m_scroll);
        return;
    }
    case AnalysisPanelState::nothingSelected:
    case AnalysisPanelState::notAnalysed:
    case AnalysisPanelState::noMedia: {
        struct Face {
            const char *symbol, *title, *description;
        };
        const Face face = m_state == AnalysisPanelState::nothingSelected
            ? Face{"doc.text.magnifyingglass", "select_folder_to_analyze", "select_folder_description"}
            : m_state == AnalysisPanelState::notAnalysed
            ? Face{"arrow.clockwise.circle", "folder_not_analyzed_title", "folder_not_analyzed_description"}
            // The icon set has no plain tray; the tray with its arrow stands in.
            : Face{"tray.and.arrow.down", "folder_no_media_title", "folder_no_media_description"};
        const int side = scaled(this, 48);
        m_infoSymbol->setPixmap(symbols::pixmap(QString::fromLatin1(face.symbol), side,
                                                withAlpha(shellcolors::secondaryText(), 0.5), devicePixelRatioF()));
        m_infoTitle->setText(localized(QString::fromLatin1(face.title)));
        m_infoDescription->setText(localized(QString::fromLatin1(face.description)));
        m_stack->setCurrentWidget(m_infoPage);
        return;
    }
    }
}

void FolderAnalysisResultView::rebuildResult()
{
    // The old content goes with whatever the keyboard was on; the new one
    // gives it back at the same place (the same card's button), or to the
    // panel itself where that place is gone.
    const FocusPlace focus = m_content ? focusPlaceIn(*m_content) : FocusPlace{};
    m_cards.clear();
    m_figures.clear();
    // The old card goes later; it stops following the rows now.
    if (m_duplicateList)
        m_duplicateList->release();
    m_duplicateList.clear();
    if (m_content)
        m_content->deleteLater();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("analysisContent"));
    content->setStyleSheet(QStringLiteral("#analysisContent { background: transparent; }"));
    auto *column = new ScaledVBoxLayout(content, 16, Qt::AlignTop);
    content->setLayout(column);
    setScaledPadding(content, Qt::TopEdge | Qt::BottomEdge | Qt::LeftEdge | Qt::RightEdge, 12);
    auto divider = [content] {
        auto *line = new QFrame(content);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.1);"));
        return line;
    };
    m_summary.clear();
    m_unknownUsage.clear();
    m_duplicates.clear();
    m_deleteUnused.clear();
    const bool showsDuplicates =
        !m_inputs.isFileSelected && m_inputs.result.duplicateFiles && !m_inputs.result.duplicateFiles->isEmpty();
    m_duplicateRows->setDuplicates(showsDuplicates ? *m_inputs.result.duplicateFiles : QList<DuplicateFileInfo>());
    if (!m_inputs.isFileSelected) {
        column->addWidget(makeSummary());
        column->addWidget(divider());
        if (showsDuplicates) {
            column->addWidget(makeDuplicates());
            column->addWidget(divider());
        }
    }
    column->addWidget(makeLibrarySection());
    column->addStretch();
    m_content = content;
    m_scroll->setWidget(content);
    // Built without a parent, its texts took the small size: at Medium and
    // Large they now take the panel's.
    refreshTreeFonts(m_scroll);
    restoreFocusPlace(*content, focus, m_scroll);
    m_built = Built{m_inputs.result, m_inputs.isFileSelected, m_inputs.connectableHeader, m_inputs.expandedLibraryId,
                    m_inputs.canDeleteUnused, m_inputs.unknownUsageReasons};
}

DuplicateListView *FolderAnalysisResultView::duplicateList() const
{
    return m_duplicateList;
}

QStringList FolderAnalysisResultView::figureTexts() const
{
    return m_figures;
}

QWidget *FolderAnalysisResultView::makeSummary()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("summaryCard"));
    card->setStyleSheet(QStringLiteral("#summaryCard { background: %1; border-radius: 6px; }")
                            .arg(page2palette::cardBackground().name()));
    auto *column = new ScaledVBoxLayout(card, 12);
    card->setLayout(column);
    setScaledPadding(card, Qt::TopEdge | Qt::BottomEdge | Qt::LeftEdge | Qt::RightEdge, 12);
    auto *top = new QHBoxLayout;
    top->addWidget(styledLabel(localized(QStringLiteral("summary")), TextStyle::subheadline, kindcolors::primaryText(),
                               card, true));
    top->addStretch();
    auto *remove = new QPushButton(localized(QStringLiteral("delete_unused_files")), card);
    remove->setObjectName(QStringLiteral("deleteUnusedButton"));
    remove->setToolTip(localized(QStringLiteral("delete_unused_files")));
    remove->setEnabled(m_inputs.canDeleteUnused);
    remove->setStyleSheet(QStringLiteral("QPushButton { background: #d70015; color: white; border-radius: 5px;"
                                         " padding: 3px 10px; } QPushButton:disabled { background: #5a2a28;"
                                         " color: #a0a0a0; }"));
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_actions.onDeleteUnusedRequested)
            m_actions.onDeleteUnusedRequested();
    });
    m_deleteUnused = remove;
    top->addWidget(remove);
    column->addLayout(top);

    const SummaryFigures figures = summaryFigures(m_inputs.result);
    struct Figure {
        const char *key;
        qint64 value;
        QColor valueColor;
        std::optional<QColor> linkColor;
    };
    const Figure all[] = {
        {"total_files", figures.total, kindcolors::primaryText(), std::nullopt},
        {"linked_files", figures.linked, kindcolors::green(), kindcolors::green()},
        {"available_files", figures.available, shellcolors::accent(), withAlpha(shellcolors::secondaryText(), 0.45)},
        {"unused_files", figures.unused, shellcolors::secondaryText(), std::nullopt},
    };
    // While a library Reelcask should know of is unread, no count of unused
    // files is given: it would be a guess.
    const bool unusedUnknown = !m_inputs.unknownUsageReasons.isEmpty();
    auto *row = new ScaledHBoxLayout(card, 16);
    for (int i = 0; i < 4; ++i) {
        const Figure &figure = all[i];
        if (i > 0) {
            auto *line = new QFrame(card);
            line->setFixedWidth(1);
            line->setFixedHeight(scaled(card, 40));
            line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.1);"));
            row->addWidget(line);
        }
        auto *cell = new QVBoxLayout;
        cell->setSpacing(4);
        auto *label = new QHBoxLayout;
        label->setSpacing(3);
        if (figure.linkColor)
            label->addWidget(symbolLabel(QStringLiteral("link"), 9, *figure.linkColor, card));
        label->addWidget(styledLabel(localized(QString::fromLatin1(figure.key)), TextStyle::caption,
                                     shellcolors::secondaryText(), card));
        label->addStretch();
        cell->addLayout(label);
        const QString value = unusedUnknown && i == 3 ? QStringLiteral("—") : QLocale().toString(figure.value);
        cell->addWidget(styledLabel(value, TextStyle::title2, figure.valueColor, card, true));
        row->addLayout(cell);
        m_figures.append(QString::fromLatin1(figure.key) + u'=' + value);
    }
    row->addStretch();
    column->addLayout(row);
    if (unusedUnknown) {
        QString text = localized(QStringLiteral("usage_unknown_title")) + u'\n'
            + localized(QStringLiteral("usage_unknown_message"));
        for (const QString &reason : m_inputs.unknownUsageReasons)
            text += QStringLiteral("\n• ") + reason;
        QLabel *note = styledLabel(text, TextStyle::caption, kindcolors::orange(), card);
        note->setObjectName(QStringLiteral("unknownUsageNote"));
        note->setWordWrap(true);
        column->addWidget(note);
        m_unknownUsage = note;
    }
    m_summary = card;
    return card;
}

QWidget *FolderAnalysisResultView::makeDuplicates()
{
    const QList<DuplicateFileInfo> &duplicates = *m_inputs.result.duplicateFiles;
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("duplicatesCard"));
    card->setStyleSheet(QStringLiteral("#duplicatesCard { background: rgba(255,159,10,0.1); border-radius: 6px; }"));
    auto *column = new ScaledVBoxLayout(card, 12);
    card->setLayout(column);
    setScaledPadding(card, Qt::TopEdge | Qt::BottomEdge | Qt::LeftEdge | Qt::RightEdge, 12);
    auto *top = new QHBoxLayout;
    top->addWidget(symbolLabel(QStringLiteral("doc.on.doc.fill"), 14, kindcolors::orange(), card));
    top->addWidget(styledLabel(localized(QStringLiteral("duplicate_files")), TextStyle::headline,
                               kindcolors::primaryText(), card));
    top->addStretch();
    QLabel *count = styledLabel(QLocale().toString(duplicates.size()), TextStyle::caption, Qt::white, card);
    count->setObjectName(QStringLiteral("duplicateCount"));
    count->setStyleSheet(QStringLiteral("color: white; background: #ff9f0a; border-radius: 6px; padding: 4px 8px;"));
    top->addWidget(count);
    column->addLayout(top);
    QLabel *description = styledLabel(localized(QStringLiteral("duplicate_files_description")), TextStyle::caption,
                                      shellcolors::secondaryText(), card);
    description->setWordWrap(true);
    column->addWidget(description);
    // The rows' list carries the gaps above, between and below its rows.
    m_duplicateList = new DuplicateListView(*m_duplicateRows, m_actions.onReveal, card);
    column->addWidget(m_duplicateList);
    m_duplicates = card;
    return card;
}

QWidget *FolderAnalysisResultView::makeLibrarySection()
{
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("librarySection"));
    auto *column = new ScaledVBoxLayout(section, 12);
    section->setLayout(column);
    column->setContentsMargins(0, 0, 0, 0);
    if (m_inputs.result.libraryMatches.isEmpty()) {
        column->setContentsMargins(0, scaled(section, 24), 0, scaled(section, 24));
        column->addWidget(symbolLabel(QStringLiteral("exclamationmark.circle"), 22, kindcolors::orange(), section));
        // Said of the file when one is selected, else of the folder's files.
        const bool file = m_inputs.isFileSelected;
        for (const auto &[key, style] :
             {std::pair{file ? "no_library_matches_file" : "no_library_matches", TextStyle::headline},
              std::pair{file ? "no_library_matches_file_description" : "no_library_matches_description",
                        TextStyle::caption}}) {
            QLabel *line = styledLabel(localized(QString::fromLatin1(key)), style, shellcolors::secondaryText(), section);
            line->setObjectName(style == TextStyle::headline ? QStringLiteral("noLibraryMatchesTitle")
                                                             : QStringLiteral("noLibraryMatchesText"));
            line->setAlignment(Qt::AlignCenter);
            line->setWordWrap(true);
            column->addWidget(line);
        }
        return section;
    }
    column->addWidget(styledLabel(localized(m_inputs.connectableHeader ? QStringLiteral("connectable_libraries")
                                                                       : QStringLiteral("matched_libraries")),
                                  TextStyle::subheadline, kindcolors::primaryText(), section, true));
    auto *cards = new QVBoxLayout;
    cards->setSpacing(scaled(section, 6));
    for (const LibraryMatch &match : m_inputs.result.libraryMatches) {
        LibraryMatchCard::Inputs inputs{match, m_inputs.isFileSelected, m_inputs.highlightedFileId,
                                        m_inputs.expandedLibraryId && *m_inputs.expandedLibraryId == match.id,
                                        m_inputs.isSectionActive};
        auto *card = new LibraryMatchCard(
            std::move(inputs),
            [this](const MatchedFile &file) {
                if (m_actions.onLibraryFileClicked)
                    m_actions.onLibraryFileClicked(file.id);
                if (m_actions.onMatchedFileSelected)
                    m_actions.onMatchedFileSelected(file);
            },
            [this, id = match.id] {
                if (m_actions.onToggleLibraryExpand)
                    m_actions.onToggleLibraryExpand(id);
            },
            m_actions.onReveal, m_icons, section);
        m_cards.append(card);
        cards->addWidget(card);
    }
    column->addLayout(cards);
    return section;
}

} // namespace rc
