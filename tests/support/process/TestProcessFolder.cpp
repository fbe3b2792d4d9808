// Every temporary folder of a test program lies in one folder of the
// program's own ("rc-XXXXXX" in the temporary folder it was started with),
// made before main() and removed when the program ends, after its static
// objects are gone. A process-wide store made in one test environment
// writes its last values on the way out, into that environment's folder
// long removed by then; a test may leave a folder unreadable, or a name
// that is not UTF-8, which QTemporaryDir cannot remove: all of it goes with
// the program's folder. A program killed before its end leaves it behind
// (its ".program" file names the program).
#include "support/TestFolderRemoval.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

class ProcessTemporaryFolder
{
public:
    ProcessTemporaryFolder() : m_pid(::getpid())
    {
        const char *base = std::getenv("TMPDIR");
        std::string path = std::string(base && *base ? base : "/tmp") + "/rc-XXXXXX";
        if (!::mkdtemp(path.data()))
            return; // the programs' temporary folders stay where they were
        m_path = path;
        char program[4096];
        const ssize_t length = ::readlink("/proc/self/exe", program, sizeof program - 1);
        if (std::FILE *note = std::fopen((m_path + "/.program").c_str(), "w")) {
            if (length > 0)
                std::fwrite(program, 1, size_t(length), note);
            std::fclose(note);
        }
        ::setenv("TMPDIR", m_path.c_str(), 1);
    }
    ~ProcessTemporaryFolder()
    {
        // A forked child that ends does not take its parent's folder along.
        if (!m_path.empty() && ::getpid() == m_pid)
            rc::test::removeTestFolder(QFile::decodeName(QByteArray::fromStdString(m_path)));
    }
    ProcessTemporaryFolder(const ProcessTemporaryFolder &) = delete;
    ProcessTemporaryFolder &operator=(const ProcessTemporaryFolder &) = delete;

private:
    pid_t m_pid;
    std::string m_path;
};

const ProcessTemporaryFolder processFolder;

} // namespace
