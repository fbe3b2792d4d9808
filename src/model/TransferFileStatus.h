#pragma once

#include <QString>

namespace rc {

// The state of one file in a page 3 run. No equality: callers test the kind.
struct TransferFileStatus {
    enum class Kind { failed, pending, transferring, completed, skipped };
    Kind kind = Kind::pending;
    QString error; // the file's error message; only for failed

    static TransferFileStatus failed(QString message) { return {Kind::failed, std::move(message)}; }
    static TransferFileStatus pending() { return {Kind::pending, {}}; }
    static TransferFileStatus transferring() { return {Kind::transferring, {}}; }
    static TransferFileStatus completed() { return {Kind::completed, {}}; }
    static TransferFileStatus skipped() { return {Kind::skipped, {}}; }
};

// The state of one destination folder's run. No equality.
struct FolderTransferState {
    enum class Kind { transferring, idle, completed, cancelled };
    Kind kind = Kind::idle;
    double progress = 0; // fraction done, 0 to 1; only while transferring
    QString current;     // name of the file being transferred; only while transferring

    static FolderTransferState transferring(double progress, QString current)
    {
        return {Kind::transferring, progress, std::move(current)};
    }
    static FolderTransferState idle() { return {Kind::idle, 0, {}}; }
    static FolderTransferState completed() { return {Kind::completed, 0, {}}; }
    static FolderTransferState cancelled() { return {Kind::cancelled, 0, {}}; }
};

} // namespace rc
