#include "pages/libraries/views/ManageMediaPresenter.h"

#include "appservices/AppPreferences.h"
#include "core/Localizable.h"
#include "linkstatus/LinkStatusModel.h"
#include "managemedia/AutoRelinkView.h"
#include "pages/libraries/views/Page1Widgets.h"
#include "relink/AutoRelinkViewModel.h"
#include "ui/KindColors.h"
#include "ui/ScaledLayouts.h"
#include "ui/ShellColors.h"

#include <QLabel>
#include <QPushButton>

namespace rc {

namespace {

// Until the manage-media window is built: the inputs it is given and its
// tabs, so that opening, switching and closing can be seen and tested.
class ManageMediaStandIn final : public QWidget
{
public:
    ManageMediaStandIn(ManageMediaWindowInputs inputs, QWidget *parent)
        : QWidget(parent), m_inputs(std::move(inputs))
    {
        setObjectName(QStringLiteral("ManageMediaStandIn"));
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, page1colors::panel());
        setPalette(palette);
        auto *stack = new ScaledVBoxLayout(this, 12);
        setLayout(stack);
        setScaledPadding(this, 24, 20);
        auto *tabs = new ScaledHBoxLayout(this, 8);
        const QList<RelinkMode> modes = m_inputs.lockedTabs.value_or(allRelinkModes());
        for (int i = 0; i < modes.size(); ++i) {
            auto *tab = new QPushButton(QString::number(i + 1) + QStringLiteral("  ") + rawText(modes[i]), this);
            tab->setCheckable(true);
            tab->setFocusPolicy(Qt::NoFocus);
            const RelinkMode mode = modes[i];
            connect(tab, &QPushButton::clicked, this, [this, mode] {
                if (m_inputs.viewModel)
                    m_inputs.viewModel->setRelinkMode(mode);
                refresh();
            });
            tabs->addWidget(tab);
            m_tabs.append({mode, tab});
        }
        tabs->addStretch();
        stack->addLayout(tabs);
        auto lists = [](const QList<FCPMediaFile> &files) { return QString::number(files.size()); };
        stack->addWidget(styledLabel(
            QStringLiteral("originals %1 · links %2 · broken %3 · offline %4")
                .arg(lists(m_inputs.originalFiles), lists(m_inputs.symlinkedFiles))
                .arg(m_inputs.brokenIds.size())
                .arg(m_inputs.unmountedIds.size()),
            TextStyle::body, kindcolors::primaryText(), this));
        stack->addWidget(styledLabel(QStringLiteral("Esc closes · 1 to 4 switch tabs"), TextStyle::caption,
                                     shellcolors::secondaryText(), this));
        stack->addStretch();
        if (m_inputs.viewModel)
            connect(m_inputs.viewModel.data(), &AutoRelinkViewModel::stateChanged, this, [this] { refresh(); });
        refresh();
    }

private:
    void refresh()
    {
        const RelinkMode current = m_inputs.viewModel ? m_inputs.viewModel->state().relinkMode : RelinkMode::linkStatus;
        for (const auto &[mode, button] : std::as_const(m_tabs))
            button->setChecked(mode == current);
    }

    ManageMediaWindowInputs m_inputs;
    QList<std::pair<RelinkMode, QPushButton *>> m_tabs;
};

} // namespace

QWidget *makeManageMediaContent(ManageMediaWindowInputs inputs, QWidget *parent)
{
    // The manage-media window itself when the model has its link-status half;
    // the stand-in only for a model made without one (as page tests make),
    // or without the preferences it keeps its layout in and the icons it
    // draws with.
    LinkStatusModel *linkStatus = inputs.viewModel
                                      ? dynamic_cast<LinkStatusModel *>(inputs.viewModel->linkStatusComponent())
                                      : nullptr;
    if (!linkStatus || !inputs.preferences || !inputs.icons)
        return new ManageMediaStandIn(std::move(inputs), parent);
    managemedia::AutoRelinkViewInputs viewInputs;
    viewInputs.symlinkedFiles = std::move(inputs.symlinkedFiles);
    viewInputs.originalFiles = std::move(inputs.originalFiles);
    viewInputs.brokenIds = std::move(inputs.brokenIds);
    viewInputs.unmountedIds = std::move(inputs.unmountedIds);
    viewInputs.onRelinkCompleted = std::move(inputs.onRelinkCompleted);
    viewInputs.onReanalyzeRequested = std::move(inputs.onReanalyzeRequested);
    viewInputs.onIndexChangeRefresh = std::move(inputs.onIndexChangeRefresh);
    viewInputs.lockedMode = inputs.lockedMode;
    viewInputs.lockedTabs = inputs.lockedTabs;
    viewInputs.reveal = std::move(inputs.reveal);
    auto *view = new managemedia::AutoRelinkView(std::move(viewInputs), *inputs.viewModel, *linkStatus, *inputs.preferences,
                                    *inputs.icons, parent);
    view->setObjectName(QStringLiteral("AutoRelinkView"));
    return view;
}

} // namespace rc
