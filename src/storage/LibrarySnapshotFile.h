#pragma once

#include "core/JsonStreamCodec.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QString>

#include <optional>

namespace rc {

// The file of one library's snapshot (LibrarySnapshotStore): one JSON
// document, in the snapshot's streaming form where it has one. Any thread.

// Nothing for a missing or unreadable file, or one that does not decode.
template<typename Snapshot>
std::optional<Snapshot> readSnapshotFile(const QString &path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // A snapshot with a streaming form is read without a tree (ten
    // times the speed on a 100 MB file); a text it does not read goes
    // through the tree, which decides.
    if constexpr (json::StreamRecord<Snapshot>) {
        json::PullReader in(bytes);
        Snapshot streamed{};
        if (Snapshot::readJson(in, streamed) && in.atEnd())
            return streamed;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    auto decoded = Snapshot::fromJson(document.object(), QString());
    if (!decoded)
        return std::nullopt;
    return *std::move(decoded);
}

template<typename Snapshot>
QByteArray encodeSnapshot(const Snapshot &snapshot)
{
    if constexpr (json::StreamRecord<Snapshot>) {
        QByteArray out;
        bool failed = false;
        {
            json::StreamWriter writer(out);
            snapshot.writeJson(writer);
            failed = writer.failed();
        }
        if (!failed)
            return out;
    }
    return QJsonDocument(snapshot.toJson().toObject()).toJson(QJsonDocument::Compact);
}

// The snapshot folder made (with the storage folder); a failure is logged
// after `failurePrefix`.
bool prepareSnapshotFolder(const QString &folder, const QString &failurePrefix);
// `bytes` written atomically at `path`; a failure is logged after
// `failurePrefix`.
bool writeSnapshotFile(const QString &path, const QByteArray &bytes, const QString &failurePrefix);

} // namespace rc
