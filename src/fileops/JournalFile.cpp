#include "fileops/JournalFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rc {
namespace {

const QByteArray kChecksumMark = QByteArrayLiteral("sha256 ");

QByteArray digestOf(const QByteArray &json)
{
    return QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex();
}

} // namespace

QByteArray checksummedText(const QByteArray &json)
{
    return json + '\n' + kChecksumMark + digestOf(json) + '\n';
}

std::optional<QByteArray> checkedText(const QByteArray &bytes, bool *legacy)
{
    *legacy = false;
    const qsizetype lineStart = bytes.lastIndexOf('\n', bytes.size() - 2);
    const QByteArray lastLine = lineStart < 0 ? QByteArray() : bytes.mid(lineStart + 1);
    if (!bytes.endsWith('\n') || !lastLine.startsWith(kChecksumMark)) {
        *legacy = true;
        return bytes;
    }
    const QByteArray json = bytes.left(lineStart);
    if (lastLine.chopped(1).mid(kChecksumMark.size()) != digestOf(json))
        return std::nullopt;
    return json;
}

BoundedRead readBoundedFile(const QString &path, qint64 maxBytes)
{
    BoundedRead read;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        read.fault = errno == ELOOP ? JournalFault::notAFile : JournalFault::unreadable;
        return read;
    }
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        read.fault = JournalFault::unreadable;
        return read;
    }
    if (!S_ISREG(info.st_mode)) {
        read.fault = JournalFault::notAFile;
        return read;
    }
    if (info.st_size > maxBytes) {
        read.fault = JournalFault::tooLarge;
        return read;
    }
    // One byte more than it had: a file that grew since is read as far as
    // the bound, and a longer one is refused as too large.
    read.bytes.resize(qsizetype(info.st_size) + 1);
    qsizetype filled = 0;
    while (filled < read.bytes.size()) {
        const ssize_t n = ::read(fd, read.bytes.data() + filled, size_t(read.bytes.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            read.bytes.clear();
            read.fault = JournalFault::unreadable;
            return read;
        }
        if (n == 0)
            break;
        filled += n;
    }
    if (filled > maxBytes) {
        read.bytes.clear();
        read.fault = JournalFault::tooLarge;
        return read;
    }
    read.bytes.truncate(filled);
    return read;
}

QByteArray JournalFile::encoded() const
{
    QJsonArray entryArray;
    for (const JournalEntry &entry : entries)
        entryArray.append(entry.toJson());
    QJsonObject root{{QStringLiteral("version"), version},
                     {QStringLiteral("operation"), operation},
                     {QStringLiteral("pid"), pid},
                     {QStringLiteral("boot"), boot},
                     {QStringLiteral("started"), started},
                     {QStringLiteral("entries"), entryArray}};
    if (!token.isEmpty())
        root.insert(QStringLiteral("token"), token);
    const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Compact);
    return version == kLegacyVersion ? json : checksummedText(json);
}

JournalRead JournalFile::decode(const QByteArray &bytes)
{
    JournalRead read;
    const auto damaged = [&read] {
        read.fault = JournalFault::damaged;
        return read;
    };
    bool legacy = false;
    const std::optional<QByteArray> json = checkedText(bytes, &legacy);
    if (!json)
        return damaged();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return damaged();
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QStringLiteral("version"));
    if (!version.isDouble())
        return damaged();
    JournalFile file;
    file.version = version.toInt();
    if (file.version > kVersion) {
        read.fault = JournalFault::otherVersion;
        return read;
    }
    // A version 1 plan has no checksum line; a version 2 plan must have one.
    if ((file.version != kVersion && file.version != kLegacyVersion) || (file.version == kLegacyVersion) != legacy)
        return damaged();
    const QJsonValue entries = root.value(QStringLiteral("entries"));
    if (!entries.isArray() || !root.value(QStringLiteral("pid")).isDouble())
        return damaged();
    file.operation = root.value(QStringLiteral("operation")).toString();
    file.pid = root.value(QStringLiteral("pid")).toInteger();
    file.boot = root.value(QStringLiteral("boot")).toString();
    file.started = root.value(QStringLiteral("started")).toString();
    file.token = root.value(QStringLiteral("token")).toString();
    if (file.version == kVersion && file.token.isEmpty())
        return damaged();
    for (const QJsonValue &value : entries.toArray()) {
        std::optional<JournalEntry> entry = JournalEntry::fromJson(value);
        if (!entry)
            return damaged();
        file.entries.append(*entry);
    }
    read.file = std::move(file);
    return read;
}

JournalRead JournalFile::read(const QString &path)
{
    const BoundedRead bytes = readBoundedFile(path, kMaxBytes);
    if (bytes.fault) {
        JournalRead read;
        read.fault = bytes.fault;
        return read;
    }
    return decode(bytes.bytes);
}

QByteArray JournalProgress::encoded() const
{
    QJsonObject stateObject;
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        stateObject.insert(QString::number(it.key()), JournalEntry::stateText(it.value()));
    const QJsonObject root{{QStringLiteral("doneBefore"), doneBefore}, {QStringLiteral("states"), stateObject}};
    return checksummedText(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

std::optional<JournalProgress> JournalProgress::read(const QString &path, bool checksummed)
{
    // A progress lists a state per file at most: a tenth of its plan's bound.
    const BoundedRead bytes = readBoundedFile(path, JournalFile::kMaxBytes / 10);
    if (bytes.fault)
        return std::nullopt;
    bool legacy = false;
    const std::optional<QByteArray> json = checkedText(bytes.bytes, &legacy);
    if (!json || legacy == checksummed)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    JournalProgress progress;
    progress.doneBefore = root.value(QStringLiteral("doneBefore")).toInteger();
    const QJsonObject states = root.value(QStringLiteral("states")).toObject();
    for (auto it = states.begin(); it != states.end(); ++it) {
        bool number = false;
        const qsizetype index = it.key().toLongLong(&number);
        const auto state = JournalEntry::stateFrom(it.value().toString());
        if (!number || !state)
            return std::nullopt;
        progress.states.insert(index, *state);
    }
    return progress;
}

} // namespace rc
