#pragma once

// A C library opened when one of its functions is first called, not with the
// program. The library's functions are defined in the caller's file with the
// headers' own prototypes (a mismatch does not compile), each forwarding to
// the library's own, looked up once (RC_FORWARD_ON_FIRST_USE); a function
// defined nowhere there has no definition at all, and does not link.

#include <array>
#include <cstddef>
#include <string>

#include <QtGlobal>

#include <dlfcn.h>

namespace rc {

template<std::size_t N>
class LibraryOnFirstUse
{
public:
    // Opens each of `sonames`, their symbols kept apart from the program's.
    explicit LibraryOnFirstUse(const std::array<const char *, N> &sonames)
    {
        for (std::size_t i = 0; i < N; ++i) {
            m_handles[i] = ::dlopen(sonames[i], RTLD_NOW | RTLD_LOCAL);
            if (!m_handles[i] && m_failure.empty())
                m_failure = ::dlerror();
        }
    }

    // Whether every library was found.
    bool opened() const { return m_failure.empty(); }
    // What the loader said of the first library it could not open.
    const std::string &failure() const { return m_failure; }

    // `name` in the first library that has it, or null.
    void *symbol(const char *name) const
    {
        for (void *handle : m_handles)
            if (handle)
                if (void *found = ::dlsym(handle, name))
                    return found;
        return nullptr;
    }

    // `name`, which the program cannot go on without: it ends the process,
    // naming `library`, when there is none.
    void *requiredSymbol(const char *name, const char *library) const
    {
        if (void *found = symbol(name))
            return found;
        qFatal("%s has no %s", library, name);
    }

private:
    std::array<void *, N> m_handles{};
    std::string m_failure;
};

} // namespace rc

// Defines `name` to call the function of that name that `lookup(#name)`
// returns (a `void *`), looked up at the first call and kept.
#define RC_FORWARD_ON_FIRST_USE(lookup, result, name, parameters, arguments)            \
    result name parameters                                                              \
    {                                                                                   \
        static const auto forward = reinterpret_cast<decltype(&::name)>(lookup(#name)); \
        return forward arguments;                                                       \
    }
