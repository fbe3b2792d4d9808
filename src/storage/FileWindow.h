#pragma once

#include <QFile>
#include <QIODevice>

namespace rc {

// A stretch [begin, end) of a file read as a device of its own: a reader
// that takes a whole device (the parallel member reader) reads one object
// nested in a larger file without a copy of it. Read-only; opened with
// open(QIODevice::ReadOnly | QIODevice::Unbuffered) once the file is open.
class FileWindow final : public QIODevice
{
public:
    FileWindow(QFile &file, qint64 begin, qint64 end) : m_file(file), m_begin(begin), m_end(end) {}

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_end - m_begin; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QFile &m_file;
    qint64 m_begin;
    qint64 m_end;
    qint64 m_at = 0; // from m_begin
};

} // namespace rc
