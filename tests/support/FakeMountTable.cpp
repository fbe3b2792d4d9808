#include "support/FakeMountTable.h"

#include <QFile>

namespace rc::test {
namespace {

QByteArray escaped(const QString &field)
{
    QByteArray out;
    for (const char c : QFile::encodeName(field)) {
        switch (c) {
        case ' ': out += "\\040"; break;
        case '\t': out += "\\011"; break;
        case '\n': out += "\\012"; break;
        case '\\': out += "\\134"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

FakeMountTable::FakeMountTable()
    : m_text(mountLine(1, QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1")))
{
}

void FakeMountTable::setText(const QByteArray &mountinfo)
{
    QMutexLocker lock(&m_mutex);
    m_text = mountinfo;
}

QByteArray FakeMountTable::text() const
{
    QMutexLocker lock(&m_mutex);
    return m_text;
}

void FakeMountTable::addMount(int id, const QString &mountPoint, const QString &fileSystemType, const QString &source)
{
    QMutexLocker lock(&m_mutex);
    m_text += mountLine(id, mountPoint, fileSystemType, source);
}

void FakeMountTable::removeMount(const QString &mountPoint)
{
    QMutexLocker lock(&m_mutex);
    const QByteArray field = escaped(mountPoint);
    QByteArray kept;
    for (const QByteArray &line : m_text.split('\n')) {
        // The mount point is the fifth field.
        const QList<QByteArray> fields = line.split(' ');
        if (line.isEmpty() || (fields.size() > 4 && fields[4] == field))
            continue;
        kept += line + '\n';
    }
    m_text = kept;
}

QByteArray FakeMountTable::mountLine(int id, const QString &mountPoint, const QString &fileSystemType,
                                     const QString &source)
{
    return QByteArray::number(id) + " 1 8:" + QByteArray::number(id) + " / " + escaped(mountPoint)
         + " rw,relatime shared:" + QByteArray::number(id) + " - " + escaped(fileSystemType) + ' ' + escaped(source)
         + " rw\n";
}

} // namespace rc::test
