#pragma once

#include "pages/management/views/AffectedLibrariesConfirmSheet.h"
#include "pages/management/views/Page3ScreenServices.h"
#include "model/TransferMode.h"
#include "pages/management/views/TransferModeOptionRow.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace rc {

class Debouncer;
class Page3ViewModel;
class RowMotion;

namespace page3 {

class Page3ExternalDestinationFolderSection;

// The destination side while media move or copy between external folders:
// the transfer mode, the registered folders (added by the picker or by
// dropping folders from the file manager), the model's notice about files it
// did not take, which leaves after 4 s, and the affected-libraries sheet.
class ExternalToExternalPanel : public QWidget
{
    Q_OBJECT
public:
    ExternalToExternalPanel(Page3ViewModel &model, const Page3ScreenServices &services, QWidget *parent = nullptr);
    ~ExternalToExternalPanel() override;

    static constexpr std::chrono::milliseconds kNoticeLife{4000};
    // The banner fades in and out; the drop highlight fades in and out.
    static constexpr qint64 kNoticeFadeMs = 200;
    static constexpr qint64 kDropHighlightFadeMs = 150;

    TransferModeOptionRow *modeRow(TransferMode mode) const { return m_modeRows.value(mode); }
    QLabel *modeRadio(TransferMode mode) const { return m_modeRows.value(mode)->radio(); }
    QLabel *modeTitle(TransferMode mode) const { return m_modeRows.value(mode)->title(); }
    QToolButton *addButton() const { return m_add; }
    QWidget *banner() const { return m_banner; }
    QLabel *bannerText() const { return m_bannerText; }
    QWidget *emptyState() const { return m_empty; }
    QWidget *destinationsArea() const { return m_destinationsArea; }
    bool isFinderDropTargeted() const { return m_finderDropTargeted; }
    // How much of the banner and of the drop highlight shows now, 0 to 1.
    double bannerOpacity() const { return m_bannerOpacity; }
    double dropHighlightOpacity() const { return m_dropHighlightOpacity; }
    RowMotion &motion() const { return *m_motion; }
    QList<Page3ExternalDestinationFolderSection *> sections() const { return m_sections; }
    AffectedLibrariesConfirmSheet *confirmSheet() const { return m_sheet; }

    // Folders from the file manager: the ones that exist and are folders are
    // registered, in the drop's order, without a bookmark.
    void dropFolders(const QList<QUrl> &urls);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildSections();
    void refreshModes();
    void refreshNotice();
    void presentConfirmation();
    void pickFolders();
    void setFinderDropTargeted(bool targeted);
    void applyBannerFade();
    Page3ViewModel &m_model;
    Page3ScreenServices m_services;
    QHash<TransferMode, TransferModeOptionRow *> m_modeRows;
    QToolButton *m_add;
    QWidget *m_banner;
    QLabel *m_bannerText;
    std::optional<QString> m_noticeShown;
    std::unique_ptr<Debouncer> m_noticeExpiry;
    QWidget *m_destinationsArea;
    QStackedWidget *m_stack;
    QWidget *m_empty;
    QVBoxLayout *m_sectionsLayout;
    QList<Page3ExternalDestinationFolderSection *> m_sections;
    QPointer<AffectedLibrariesConfirmSheet> m_sheet;
    bool m_finderDropTargeted = false;
    std::unique_ptr<RowMotion> m_motion;
    QGraphicsOpacityEffect *m_bannerFade;
    double m_bannerOpacity = 0.0;
    mutable double m_dropHighlightOpacity = 0.0;
};

} // namespace page3
} // namespace rc
