// libplist is loaded when the first property list is parsed, not with the
// program: the first frame reads none, and loading the library with the
// program cost every start its mapping, relocations and symbol lookups.
// Without the library no property list parses (each reads as malformed, so
// what depends on one is unknown); the rest of the program works.
//
// Only this library calls libplist's readers; it links to none of libplist.

#include <plist/plist.h>

#include "platform/LibraryOnFirstUse.h"

#include <QtGlobal>

namespace {

const rc::LibraryOnFirstUse<1> &plistLibrary()
{
    static const rc::LibraryOnFirstUse<1> library({"libplist-2.0.so.3"});
    return library;
}

void *plistSymbol(const char *name)
{
    return plistLibrary().requiredSymbol(name, "libplist");
}

// A parser, which every node the other functions see comes from: without the
// library it gives no tree, so that nothing else is called.
template<typename Parser>
Parser parser(const char *name)
{
    const auto &library = plistLibrary();
    if (!library.opened()) {
        qWarning("libplist could not be opened, no property list reads: %s", library.failure().c_str());
        return nullptr;
    }
    return reinterpret_cast<Parser>(plistSymbol(name));
}

} // namespace

#define RC_FORWARD(result, name, parameters, arguments) \
    RC_FORWARD_ON_FIRST_USE(plistSymbol, result, name, parameters, arguments)

extern "C" {

void plist_from_xml(const char *plist_xml, uint32_t length, plist_t *plist)
{
    static const auto forward = parser<decltype(&::plist_from_xml)>("plist_from_xml");
    *plist = nullptr;
    if (forward)
        forward(plist_xml, length, plist);
}

void plist_from_bin(const char *plist_bin, uint32_t length, plist_t *plist)
{
    static const auto forward = parser<decltype(&::plist_from_bin)>("plist_from_bin");
    *plist = nullptr;
    if (forward)
        forward(plist_bin, length, plist);
}

RC_FORWARD(void, plist_free, (plist_t plist), (plist))
RC_FORWARD(plist_type, plist_get_node_type, (plist_t node), (node))
RC_FORWARD(uint32_t, plist_array_get_size, (plist_t node), (node))
RC_FORWARD(plist_t, plist_array_get_item, (plist_t node, uint32_t n), (node, n))
RC_FORWARD(uint32_t, plist_dict_get_size, (plist_t node), (node))
RC_FORWARD(plist_t, plist_dict_get_item, (plist_t node, const char *key), (node, key))
RC_FORWARD(void, plist_dict_new_iter, (plist_t node, plist_dict_iter *iter), (node, iter))
RC_FORWARD(void, plist_dict_next_item, (plist_t node, plist_dict_iter iter, char **key, plist_t *val),
           (node, iter, key, val))
RC_FORWARD(const char *, plist_get_string_ptr, (plist_t node, uint64_t *length), (node, length))
RC_FORWARD(const char *, plist_get_data_ptr, (plist_t node, uint64_t *length), (node, length))
RC_FORWARD(void, plist_get_bool_val, (plist_t node, uint8_t *val), (node, val))
RC_FORWARD(void, plist_get_uint_val, (plist_t node, uint64_t *val), (node, val))
RC_FORWARD(void, plist_get_real_val, (plist_t node, double *val), (node, val))
RC_FORWARD(void, plist_get_date_val, (plist_t node, int32_t *sec, int32_t *usec), (node, sec, usec))
RC_FORWARD(void, plist_get_uid_val, (plist_t node, uint64_t *val), (node, val))

} // extern "C"
