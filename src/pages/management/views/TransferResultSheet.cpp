#include "pages/management/views/TransferResultSheet.h"

#include "pages/management/Page3ViewModel.h"
#include "pages/management/views/Page3ViewRules.h"
#include "platform/FileManagerActions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace rc::page3 {

namespace {

// The result's heading; the English text where the catalog has none yet.
QString resultTitle(const UiText &title)
{
    static const QHash<QString, QString> english{
        {QStringLiteral("transfer_result_completed"), QStringLiteral("Transfer complete")},
        {QStringLiteral("transfer_result_cancelled"), QStringLiteral("Transfer cancelled")}};
    const QString text = title.text();
    return !title.isVerbatim() && text == title.key ? english.value(title.key, text) : text;
}

} // namespace

TransferResultSheet::TransferResultSheet(const TransferResultData &data, std::function<bool()> isReanalyzing,
                                         QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("page3ResultSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(resultTitle(data.title));
    setMinimumWidth(600);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(resultTitle(data.title), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);
    layout->addWidget(new QLabel(data.sourceName.text() + QStringLiteral("  →  ") + data.destinationName, this));
    auto *summary = new QLabel(resultSummaryLine(data), this);
    summary->setObjectName(QStringLiteral("page3ResultSummary"));
    layout->addWidget(summary);
    if (isReanalyzing && isReanalyzing())
        layout->addWidget(new QLabel(busyText(true), this));
    auto addList = [&](const QList<TransferResultData::FileRow> &rows, const QString &key, const QString &fallback) {
        if (rows.isEmpty())
            return;
        layout->addWidget(new QLabel(formatted(key, fallback, {QString::number(rows.size())}), this));
        QStringList lines;
        for (const TransferResultData::FileRow &row : rows)
            lines.append(row.error ? row.name + QStringLiteral(" — ") + *row.error : row.name);
        auto *list = new QListView(this);
        list->setModel(new QStringListModel(lines, list));
        list->setUniformItemSizes(true);
        list->setMaximumHeight(160);
        layout->addWidget(list);
    };
    addList(data.failedItems, QStringLiteral("transfer_failed_files %lld"), QStringLiteral("Failed: %lld"));
    addList(data.successItems, QStringLiteral("transfer_success_files %lld"), QStringLiteral("Transferred: %lld"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (revealActionFor(data) != RevealAction::none) {
        auto *reveal = new QPushButton(textOr(QStringLiteral("transfer_result_reveal"), QStringLiteral("Show")), this);
        reveal->setObjectName(QStringLiteral("page3ResultReveal"));
        reveal->setAutoDefault(false);
        const RevealAction action = revealActionFor(data);
        const QString url = *data.destinationURL;
        connect(reveal, &QPushButton::clicked, this, [action, url] {
            if (action == RevealAction::openFolder)
                platform::FileManagerActions::shared().open(url);
            else
                platform::FileManagerActions::shared().reveal({url});
        });
        buttons->addWidget(reveal);
    }
    auto *close = new QPushButton(textOr(QStringLiteral("close"), QStringLiteral("Close")), this);
    // Return and Escape are set here, not left to Qt's guess.
    close->setDefault(true);
    close->setAutoDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

} // namespace rc::page3
