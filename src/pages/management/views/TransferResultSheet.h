#pragma once

#include "model/TransferResultData.h"

#include <QDialog>
#include <QWidget>

#include <functional>

namespace rc {

namespace page3 {

// The sheet that closes a run: route, summary, file lists, reveal, close.
class TransferResultSheet : public QDialog
{
    Q_OBJECT
public:
    TransferResultSheet(const TransferResultData &data, std::function<bool()> isReanalyzing, QWidget *parent);
};

} // namespace page3
} // namespace rc
