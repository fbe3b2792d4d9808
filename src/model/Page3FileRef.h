#pragma once

#include "model/FCPMediaFile.h"

#include <QtGlobal>

#include <memory>

namespace rc {

// A file of page 3's display snapshot: the library's own record, shared
// rather than copied. A record is immutable once made and a few hundred
// bytes with texts whose counts live elsewhere in memory, so copying a
// library's records for each filter change costs more than showing them.
// The reference keeps the list it points into alive; it is never null
// unless default-made.
class Page3FileRef
{
public:
    Page3FileRef() = default;
    // A record of its own (a row made by hand).
    Page3FileRef(FCPMediaFile file) : m_file(std::make_shared<const FCPMediaFile>(std::move(file))) {}
    // `file` lives as long as `owner` does.
    template<typename Owner>
    Page3FileRef(const std::shared_ptr<Owner> &owner, const FCPMediaFile *file) : m_file(owner, file)
    {
    }

    const FCPMediaFile &operator*() const { return *m_file; }
    const FCPMediaFile *operator->() const { return m_file.get(); }
    const FCPMediaFile *get() const { return m_file.get(); }
    // Where a record is read, a reference reads as one.
    operator const FCPMediaFile &() const { return *m_file; }

private:
    std::shared_ptr<const FCPMediaFile> m_file;
};

} // namespace rc

// Two pointers without a pointer to itself: moved by its bytes.
Q_DECLARE_TYPEINFO(rc::Page3FileRef, Q_RELOCATABLE_TYPE);
