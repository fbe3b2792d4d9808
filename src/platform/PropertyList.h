#pragma once

// Property lists (XML or binary) read through libplist. The files come from
// the editor's libraries and from whatever a user copies there, so every
// reader treats its input as hostile: a size cap, a nesting cap, and any
// failure is an error value, never a crash or an exception.
//
// Two forms: a QVariant tree for most callers, and the raw libplist tree in
// an owning handle for the keyed-archive decoder, which needs the UIDs and
// the node identities.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <expected>

// libplist's own handle type, repeated so that this header does not pull the
// library's header into every includer (the same typedef is legal twice).
typedef void *plist_t; // NOLINT(modernize-use-using)

namespace rc::platform {

// A UID value of a keyed archive: the index of an object in "$objects".
struct PlistUid {
    quint64 value = 0;
    bool operator==(const PlistUid &) const = default;
};

enum class PropertyListError {
    unreadable, // the file could not be opened or read
    tooLarge,   // above the size cap
    malformed,  // not a property list (or a truncated one)
    tooDeep,    // nested beyond the depth cap
};

// Far above any Settings.plist or archived column; a bigger file is refused
// unread.
inline constexpr qsizetype kMaxPropertyListBytes = 32 * 1024 * 1024;
// Arrays and dictionaries nested deeper than this are refused.
inline constexpr int kMaxPropertyListDepth = 128;

// Owns one libplist tree and frees it once. Move-only.
class PlistHandle
{
public:
    PlistHandle() = default;
    explicit PlistHandle(plist_t node) : m_node(node) {}
    ~PlistHandle();
    PlistHandle(PlistHandle &&other) noexcept : m_node(other.release()) {}
    PlistHandle &operator=(PlistHandle &&other) noexcept;
    PlistHandle(const PlistHandle &) = delete;
    PlistHandle &operator=(const PlistHandle &) = delete;

    plist_t get() const { return m_node; }
    explicit operator bool() const { return m_node != nullptr; }
    plist_t release();

private:
    plist_t m_node = nullptr;
};

// Parses XML or binary bytes into a libplist tree whose nesting stays within
// kMaxPropertyListDepth.
std::expected<PlistHandle, PropertyListError> parsePropertyListTree(const QByteArray &bytes,
                                                                    qsizetype maxBytes = kMaxPropertyListBytes);

// The QVariant form of a libplist node:
//   dict -> QVariantMap, array -> QVariantList, string -> QString,
//   data -> QByteArray, boolean -> bool, integer -> qint64 (the 64-bit
//   pattern libplist keeps; binary lists store negative numbers that way),
//   real -> double, date -> QDateTime in UTC, UID -> PlistUid.
// Callers test the type with typeId() (never canConvert: a string is not
// data). An unknown node, or nesting beyond the cap, gives an invalid QVariant
// at that place.
QVariant propertyListValue(plist_t node);

std::expected<QVariant, PropertyListError> parsePropertyList(const QByteArray &bytes,
                                                            qsizetype maxBytes = kMaxPropertyListBytes);
// Reads at most maxBytes + 1 bytes, so a huge file is refused without being
// loaded whole.
std::expected<QVariant, PropertyListError> readPropertyListFile(const QString &path,
                                                               qsizetype maxBytes = kMaxPropertyListBytes);

} // namespace rc::platform

Q_DECLARE_METATYPE(rc::platform::PlistUid)
