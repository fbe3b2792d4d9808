#include "platform/MountTable.h"

#include "platform/PathContainment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QVarLengthArray>

namespace rc::platform {
namespace {

bool isOctalDigit(char c)
{
    return c >= '0' && c <= '7';
}

using MountKey = std::pair<int, QString>;

QHash<MountKey, int> countKeys(const QList<MountEntry> &table)
{
    QHash<MountKey, int> counts;
    for (const MountEntry &entry : table)
        ++counts[MountKey(entry.mountId, entry.mountPoint)];
    return counts;
}

// Entries of `from` that `other` does not hold (as many times).
QList<MountEntry> missingFrom(const QList<MountEntry> &from, const QList<MountEntry> &other)
{
    QHash<MountKey, int> left = countKeys(other);
    QList<MountEntry> out;
    for (const MountEntry &entry : from) {
        int &count = left[MountKey(entry.mountId, entry.mountPoint)];
        if (count > 0)
            --count;
        else
            out.append(entry);
    }
    return out;
}

} // namespace

QString unescapeMountField(QByteArrayView field)
{
    // Most fields hold no escape: the table is read before the first frame.
    if (!field.contains('\\'))
        return QFile::decodeName(field.toByteArray());
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // A byte needs at most "\377"; anything else is kept as written.
        if (c == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3'
            && isOctalDigit(field[i + 2]) && isOctalDigit(field[i + 3])) {
            bytes.append(char(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) | (field[i + 3] - '0')));
            i += 3;
        } else {
            bytes.append(c);
        }
    }
    return QFile::decodeName(bytes);
}

QList<MountEntry> parseMountInfo(const QByteArray &text)
{
    // "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw"
    //  id parent dev root mount-point options [optional...] - type source super-options
    // Read in place: the table is read before the first frame, and a copy
    // of each of its fields cost more than the rest of the reading.
    QList<MountEntry> table;
    QVarLengthArray<QByteArrayView, 16> fields;
    const QByteArrayView all(text);
    for (qsizetype start = 0; start <= all.size();) {
        qsizetype end = all.indexOf('\n', start);
        if (end < 0)
            end = all.size();
        const QByteArrayView line = all.sliced(start, end - start);
        start = end + 1;
        // Every blank separates two fields, as split(' ') has it: two in a
        // row make an empty field.
        fields.clear();
        for (qsizetype from = 0;;) {
            const qsizetype blank = line.indexOf(' ', from);
            fields.append(line.sliced(from, (blank < 0 ? line.size() : blank) - from));
            if (blank < 0)
                break;
            from = blank + 1;
        }
        qsizetype dash = -1;
        for (qsizetype i = 6; i < fields.size() && dash < 0; ++i)
            if (fields[i] == "-")
                dash = i;
        if (fields.size() < 6 || dash < 0 || dash + 2 >= fields.size())
            continue;
        bool ok = false;
        const int id = fields[0].toInt(&ok);
        const QString mountPoint = unescapeMountField(fields[4]);
        if (!ok || !mountPoint.startsWith(u'/'))
            continue;
        table.append(MountEntry{id, mountPoint, unescapeMountField(fields[dash + 1]), unescapeMountField(fields[dash + 2])});
    }
    return table;
}

std::optional<MountEntry> mountHolding(const QList<MountEntry> &table, const QString &canonicalPath)
{
    std::optional<MountEntry> best;
    for (const MountEntry &entry : table) {
        const QString &mp = entry.mountPoint;
        const bool holds = isSameOrInside(canonicalPath, mp);
        // Ties go to the later entry: a mount stacked on another hides it.
        if (holds && (!best || mp.size() >= best->mountPoint.size()))
            best = entry;
    }
    return best;
}

MountPointPresenter::MountPointPresenter(const QString &volumesFolder)
    : MountPointPresenter(volumesFolder, QFileInfo(volumesFolder).canonicalFilePath())
{
}

MountPointPresenter::MountPointPresenter(const QString &volumesFolder, const QString &canonicalVolumesFolder)
    : m_volumesFolder(QDir::cleanPath(volumesFolder))
    , m_canonical(canonicalVolumesFolder.isEmpty() ? QString() : QDir::cleanPath(canonicalVolumesFolder))
{
}

QString MountPointPresenter::present(const QString &mountPoint) const
{
    // A volumes folder that is "/" itself (or unknown) would claim every path.
    if (m_canonical.isEmpty() || m_canonical == u'/' || m_canonical == m_volumesFolder)
        return mountPoint;
    if (isSameOrInside(mountPoint, m_canonical))
        return m_volumesFolder + mountPoint.mid(m_canonical.size());
    return mountPoint;
}

MountTableDiff diffMountTables(const QList<MountEntry> &before, const QList<MountEntry> &after)
{
    return MountTableDiff{missingFrom(after, before), missingFrom(before, after)};
}

} // namespace rc::platform
