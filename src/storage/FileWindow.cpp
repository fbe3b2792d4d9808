#include "storage/FileWindow.h"

#include <algorithm>

namespace rc {

bool FileWindow::seek(qint64 pos)
{
    if (pos < 0 || pos > size() || !QIODevice::seek(pos))
        return false;
    m_at = pos;
    return true;
}

qint64 FileWindow::readData(char *data, qint64 maxSize)
{
    const qint64 wanted = std::min(maxSize, size() - m_at);
    if (wanted <= 0)
        return 0;
    if (m_file.pos() != m_begin + m_at && !m_file.seek(m_begin + m_at))
        return -1;
    const qint64 read = m_file.read(data, wanted);
    if (read > 0)
        m_at += read;
    return read;
}

} // namespace rc
