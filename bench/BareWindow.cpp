// The start-up benchmark's anchor: a bare Qt window, linked against Qt's
// widgets alone, that reports its peak memory once it has been drawn and ends
// there. The benchmark itself links the project's shared libraries and the
// benchmark library (70 shared objects where a bare window loads 48): started
// as the anchor, it paid for loading them and made the application's ratio
// look better than it is.

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>

#include <cstdio>

#include <unistd.h>

namespace {

long long peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

class BareWindow final : public QLabel
{
public:
    BareWindow() : QLabel(QStringLiteral("Reelcask")) { resize(1280, 855); }

protected:
    bool event(QEvent *event) override
    {
        const bool handled = QLabel::event(event);
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // After this paint has ended, as the application reports its own.
            QMetaObject::invokeMethod(this, [] {
                std::printf("첫 화면 최대 메모리: %lld kB\n", peakMemoryKb());
                std::fflush(stdout);
                ::_exit(0);
            }, Qt::QueuedConnection);
        }
        return handled;
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    window.show();
    return app.exec();
}
