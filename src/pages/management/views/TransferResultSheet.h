#pragma once

#include "model/TransferResultData.h"
#include "ui/FileManagerRequests.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QLabel;

namespace rc {

namespace page3 {

// The sheet that closes a run: status symbol and title, the summary card
// (route, counts, the operation's own lines), the foldable file lists, the
// re-analysis row while it runs, reveal and close.
class TransferResultSheet : public QDialog
{
    Q_OBJECT
public:
    TransferResultSheet(const TransferResultData &data, std::function<bool()> isReanalyzing, FileManagerRequests files,
                        QWidget *parent);

    // The symbol shown beside the title for a status.
    static QString statusSymbol(TransferResultData::Status status);

public slots:
    // Asks the predicate again: the re-analysis row shows only while it runs.
    void refreshReanalysis();

private:
    std::function<bool()> m_isReanalyzing;
    QWidget *m_reanalysisRow = nullptr;
};

} // namespace page3
} // namespace rc
