// The type library "Mirvale": the interface _Search with its dispatch ids and parameter
// names, the record types BookRec, KXBTREE and BTSEARCH with their sizes and field offsets
// (taken from the structures themselves, so the published layout cannot drift), and the
// class Search.
#include <cstddef>

#include "bindings/kxsrch32.h"
#include "platform/com/dispatch.h"
#include "search/hitset/book_table.h"
#include "search/search.h"

namespace mirvale {
namespace {

constexpr VARTYPE kRefVariant = VT_VARIANT | VT_BYREF;

#define VARIANT_PARAM(name) \
  com::ParamInfo {          \
    u## #name, kRefVariant  \
  }

constexpr com::ParamInfo kBookSearchParams[] = {
    VARIANT_PARAM(thePath),    VARIANT_PARAM(theFirst),    VARIANT_PARAM(theUnit),
    VARIANT_PARAM(thePos),     VARIANT_PARAM(theHitCount), VARIANT_PARAM(theSID),
    VARIANT_PARAM(theWord1),   VARIANT_PARAM(theAndOr1),   VARIANT_PARAM(theWord2),
    VARIANT_PARAM(theAndOr2),  VARIANT_PARAM(theWord3),    VARIANT_PARAM(theCheck1),
    VARIANT_PARAM(theCheck2),  VARIANT_PARAM(theCheck3),   VARIANT_PARAM(theCheck4),
    VARIANT_PARAM(theCheck5),  VARIANT_PARAM(theCheck6),   VARIANT_PARAM(theCheck7),
    VARIANT_PARAM(theCheck8),  VARIANT_PARAM(theCheck9),   VARIANT_PARAM(theCheck10),
    VARIANT_PARAM(theCheck11), VARIANT_PARAM(theCheck12),
};
constexpr com::ParamInfo kDrugSearchParams[] = {
    VARIANT_PARAM(thePath),  VARIANT_PARAM(theFirst),    VARIANT_PARAM(theUnit),
    VARIANT_PARAM(thePos),   VARIANT_PARAM(theHitCount), VARIANT_PARAM(theSID),
    VARIANT_PARAM(theWord1), VARIANT_PARAM(theWord2),    VARIANT_PARAM(theWord3),
    VARIANT_PARAM(theWord4), VARIANT_PARAM(theWord5),    VARIANT_PARAM(theWord6),
};
constexpr com::ParamInfo kAlphaSearchParams[] = {VARIANT_PARAM(thePath), VARIANT_PARAM(theSID),
                                                 VARIANT_PARAM(theWord)};
constexpr com::ParamInfo kHeadwordSearchParams[] = {
    VARIANT_PARAM(thePath), VARIANT_PARAM(theFirst),    VARIANT_PARAM(theUnit),
    VARIANT_PARAM(thePos),  VARIANT_PARAM(theHitCount), VARIANT_PARAM(theSID),
    VARIANT_PARAM(theMode), VARIANT_PARAM(theWord),
};
#undef VARIANT_PARAM

constexpr com::ParamInfo kSortParams[] = {{u"workAfile", VT_BSTR | VT_BYREF},
                                          {u"workBfile", VT_BSTR | VT_BYREF}};
constexpr com::ParamInfo kItoStrParams[] = {{u"i", VT_I2 | VT_BYREF}, {u"keta", VT_I2 | VT_BYREF}};
constexpr com::ParamInfo kSetBookParams[] = {{u"workAfile", VT_BSTR | VT_BYREF},
                                             {u"workBfile", VT_BSTR | VT_BYREF},
                                             {u"bookindex", VT_I2 | VT_BYREF}};

template <auto kMethod, bool kHasResult>
constexpr com::InvokeFunction kInvoke = com::InvokeThunk<kMethod, kHasResult>;

// In vtable slot order.
constexpr com::MethodInfo kMethods[] = {
    {0x60030000, u"SearchTessaraI", kBookSearchParams, VT_VARIANT,
     kInvoke<&_Search::SearchTessaraI, true>},
    {0x60030001, u"SearchTessaraI2", kDrugSearchParams, VT_VARIANT,
     kInvoke<&_Search::SearchTessaraI2, true>},
    {0x60030002, u"SearchAlphaI", kAlphaSearchParams, VT_VARIANT,
     kInvoke<&_Search::SearchAlphaI, true>},
    {0x60030003, u"SearchBTreeI", kHeadwordSearchParams, VT_VARIANT,
     kInvoke<&_Search::SearchBTreeI, true>},
    {0x60030006, u"SubAllAdpDelete", {}, VT_EMPTY, kInvoke<&_Search::SubAllAdpDelete, false>},
    {0x60030017, u"SearchTessara_Test", kBookSearchParams, VT_VARIANT,
     kInvoke<&_Search::SearchTessara_Test, true>},
    {0x60030018, u"SearchTessaraI0", kBookSearchParams, VT_VARIANT,
     kInvoke<&_Search::SearchTessaraI0, true>},
    {0x60030019, u"ADPSort", kSortParams, VT_EMPTY, kInvoke<&_Search::ADPSort, false>},
    {0x6003001C, u"ItoStr", kItoStrParams, VT_BSTR, kInvoke<&_Search::ItoStr, true>},
    {0x60030020, u"SubSetBookAdp", kSetBookParams, VT_EMPTY,
     kInvoke<&_Search::SubSetBookAdp, false>},
};
constexpr com::InterfaceInfo kSearchInterface{u"_Search", IID__Search, kMethods};

constexpr com::FieldInfo kBookRecFields[] = {
    {u"theStart", VT_I4, offsetof(BookRec, theStart), 1},
    {u"theStop", VT_I4, offsetof(BookRec, theStop), 1},
};
constexpr com::FieldInfo kTreeFields[] = {
    {u"idx_adr", VT_I4, offsetof(KXBTREE, idx_adr), 1},
    {u"adp_cnt", VT_I4, offsetof(KXBTREE, adp_cnt), 1},
    {u"adp_adr", VT_I4, offsetof(KXBTREE, adp_adr), 4},
    {u"rec_cnt", VT_I4, offsetof(KXBTREE, rec_cnt), 1},
    {u"rec_lng", VT_I4, offsetof(KXBTREE, rec_lng), 1},
    {u"seg_cnt", VT_I4, offsetof(KXBTREE, seg_cnt), 1},
    {u"seg_lng", VT_I4, offsetof(KXBTREE, seg_lng), 1},
    {u"key_lng", VT_I4, offsetof(KXBTREE, key_lng), 1},
    {u"idx_lay", VT_I4, offsetof(KXBTREE, idx_lay), 1},
    {u"lay_cnt", VT_I4, offsetof(KXBTREE, lay_cnt), 6},
};
constexpr com::FieldInfo kSearchFields[] = {
    {u"ifh", VT_I4, offsetof(BTSEARCH, ifh), 1},
    {u"afh", VT_I4, offsetof(BTSEARCH, afh), 1},
    {u"method", VT_I2, offsetof(BTSEARCH, method), 1},
    {u"Search", VT_I2, offsetof(BTSEARCH, Search), 1},
    {u"pos", VT_I2, offsetof(BTSEARCH, pos), 1},
    {u"ptr", VT_I4, offsetof(BTSEARCH, ptr), 1},
    {u"Cnt", VT_I4, offsetof(BTSEARCH, Cnt), 1},
    {u"not", VT_I2, offsetof(BTSEARCH, not_), 1},
    {u"rev", VT_I2, offsetof(BTSEARCH, rev), 1},
    {u"upper", VT_I2, offsetof(BTSEARCH, upper), 1},
    {u"lower", VT_I2, offsetof(BTSEARCH, lower), 1},
    {u"sft", VT_I2, offsetof(BTSEARCH, sft), 1},
    {u"max", VT_I4, offsetof(BTSEARCH, max), 1},
    {u"min", VT_I4, offsetof(BTSEARCH, min), 1},
    {u"off", VT_I4, offsetof(BTSEARCH, off), 1},
};
constexpr com::RecordInfo kBookRec{
    u"BookRec",
    {0x8F4C2A61, 0x3D5E, 0x4B7A, {0x9C, 0x18, 0x2E, 0x6F, 0x0D, 0x4B, 0x7A, 0x41}},
    sizeof(BookRec),
    kBookRecFields};
constexpr com::RecordInfo kTree{
    u"KXBTREE",
    {0x8F4C2A61, 0x3D5E, 0x4B7A, {0x9C, 0x18, 0x2E, 0x6F, 0x0D, 0x4B, 0x7A, 0x42}},
    sizeof(KXBTREE),
    kTreeFields};
constexpr com::RecordInfo kSearchRecord{
    u"BTSEARCH",
    {0x8F4C2A61, 0x3D5E, 0x4B7A, {0x9C, 0x18, 0x2E, 0x6F, 0x0D, 0x4B, 0x7A, 0x43}},
    sizeof(BTSEARCH),
    kSearchFields};
static_assert(sizeof(BookRec) == 8 && sizeof(KXBTREE) == 72 && sizeof(BTSEARCH) == 48);

constexpr com::CoclassInfo kSearchClass{u"Search", CLSID_Search, &kSearchInterface};
constexpr const com::InterfaceInfo* kInterfaces[] = {&kSearchInterface};
constexpr const com::RecordInfo* kRecords[] = {&kBookRec, &kTree, &kSearchRecord};
constexpr const com::CoclassInfo* kCoclasses[] = {&kSearchClass};
constexpr com::TypeLibraryInfo kLibrary{u"Mirvale", LIBID_Mirvale, kInterfaces, kRecords,
                                        kCoclasses};

}  // namespace

const com::InterfaceInfo& Search::InterfaceDescription() {
  return kSearchInterface;
}
const com::TypeLibraryInfo& Search::TypeLibraryDescription() {
  return kLibrary;
}

}  // namespace mirvale
