#pragma once

#include <QString>
#include <QVariant>

#include <memory>

namespace rc {

// A user-defaults domain: typed values by key, kept in one JSON file.
//
// Why not QSettings: its file goes through Qt's save file, whose commit
// ignores a failed final flush (a full disk turned a 5.5 KB domain into an
// empty file reported as written), and a file it cannot parse reads as an
// empty map that the next write puts over it. Here the file is written by the
// stores' one atomic writer (every write, the fsync and the rename checked;
// a failure keeps the old file and is logged with the system's reason, and
// the values stay pending for the next write), and a file that cannot be read
// is kept aside as "<name>.unreadable-<stamp>" before it is first replaced.
//
// JSON keeps Booleans, numbers, texts and lists of texts as what they are,
// so a value of the wrong type can be told from a right one.
//
// Objects on one path share their values, as QSettings objects do: what one
// sets, another reads at once. A change is written on the next pass of the
// event loop (so a burst costs one write; while the program holds its
// first-frame gate, on the first pass after it opens), at sync(), and when
// the last object on the path goes. Thread-safe; the deferred write runs on the
// application's thread.
class UserDefaults
{
public:
    explicit UserDefaults(const QString &path);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    bool contains(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    void clear();

    // Writes what is pending now. False when the write failed (it was
    // logged, and the values stay pending).
    bool sync();

    // The factory reset: every value forgotten, nothing written any more by
    // any object on this path in this process, and the file removed together
    // with the copies of it that this program makes beside it (kept
    // unreadable originals, temporaries of an interrupted write).
    void eraseForFactoryReset();

private:
    struct Domain;
    std::shared_ptr<Domain> m_domain;
};

} // namespace rc
