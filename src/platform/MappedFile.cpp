#include "platform/MappedFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rc::platform {

std::expected<MappedFile, FileOperationError> MappedFile::open(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(fileOperationError(errno, path));
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(fileOperationError(error, path));
    }
    MappedFile file;
    if (status.st_size > 0) {
        void *data = ::mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (data == MAP_FAILED) {
            const int error = errno;
            ::close(fd);
            return std::unexpected(fileOperationError(error, path));
        }
        ::madvise(data, size_t(status.st_size), MADV_SEQUENTIAL);
        file.m_data = static_cast<const char *>(data);
        file.m_size = qsizetype(status.st_size);
    }
    ::close(fd); // the mapping holds the file
    return file;
}

MappedFile::MappedFile(MappedFile &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_released(std::exchange(other.m_released, 0))
{
}

MappedFile &MappedFile::operator=(MappedFile &&other) noexcept
{
    if (this != &other) {
        if (m_data)
            ::munmap(const_cast<char *>(m_data), size_t(m_size));
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_released = std::exchange(other.m_released, 0);
    }
    return *this;
}

MappedFile::~MappedFile()
{
    if (m_data)
        ::munmap(const_cast<char *>(m_data), size_t(m_size));
}

void MappedFile::releaseBefore(qsizetype offset)
{
    static const qsizetype page = qsizetype(::sysconf(_SC_PAGESIZE));
    const qsizetype end = std::min(offset, m_size) / page * page;
    if (!m_data || end <= m_released)
        return;
    ::madvise(const_cast<char *>(m_data) + m_released, size_t(end - m_released), MADV_DONTNEED);
    m_released = end;
}

} // namespace rc::platform
