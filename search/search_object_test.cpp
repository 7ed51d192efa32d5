// The COM identity of Mirvale.Search: its ten methods in their slots and dispatch ids, reached
// early through the vtable and late through IDispatch, and its published type information.
#include <gtest/gtest.h>

#include "platform/com/type_info.h"
#include "search/search_interface.h"
#include "tests/support/test_support.h"

namespace {

class SearchObjectTest : public ::testing::Test {
 protected:
  SearchObjectTest() : server_("libMirvale.so", u"Mirvale.Search"), search_(server_.Create()) {}
  test_support::DeployedServer server_;
  com::ComPtr<IDispatch> search_;
};

struct Method {
  const char16_t* name;
  DISPID id;
  int slot;  // 1 = the first after IDispatch's seven
};
constexpr Method kMethods[] = {
    {u"SearchTessaraI", 0x60030000, 1},  {u"SearchTessaraI2", 0x60030001, 2},
    {u"SearchAlphaI", 0x60030002, 3},    {u"SearchBTreeI", 0x60030003, 4},
    {u"SubAllAdpDelete", 0x60030006, 5}, {u"SearchTessara_Test", 0x60030017, 6},
    {u"SearchTessaraI0", 0x60030018, 7}, {u"ADPSort", 0x60030019, 8},
    {u"ItoStr", 0x6003001C, 9},          {u"SubSetBookAdp", 0x60030020, 10},
};

TEST_F(SearchObjectTest, MethodsHaveTheirDispatchIdsAndSlots) {
  com::ComPtr<ITypeInfo> info;
  ASSERT_EQ(search_->GetTypeInfo(0, 0, info.Out()), S_OK);
  for (const Method& m : kMethods) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(m.name)};
    DISPID id = 0;
    ASSERT_EQ(search_->GetIDsOfNames(IID_IUnknown, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, m.id);
    FUNCDESC* func = nullptr;
    ASSERT_EQ(info->GetFuncDesc(m.slot - 1, &func), S_OK);
    EXPECT_EQ(func->memid, m.id);
    EXPECT_EQ(func->oVft, static_cast<SHORT>((7 + m.slot - 1) * sizeof(void*)));
    info->ReleaseFuncDesc(func);
  }
  BSTR names[24] = {};
  UINT count = 0;
  ASSERT_EQ(info->GetNames(0x60030000, names, 24, &count), S_OK);
  ASSERT_EQ(count, 24u);  // the method and its 23 parameters
  EXPECT_EQ(com::BstrView(names[1]), u"thePath");
  EXPECT_EQ(com::BstrView(names[8]), u"theAndOr1");
  EXPECT_EQ(com::BstrView(names[23]), u"theCheck12");
  for (BSTR n : names) SysFreeString(n);
}

TEST_F(SearchObjectTest, TheVtableReachesTheSameMethods) {
  com::ComPtr<_Search> early;
  ASSERT_EQ(search_.As(IID__Search, &early), S_OK);
  SHORT i = 42, keta = 4;
  com::BString text;
  ASSERT_EQ(early->ItoStr(&i, &keta, text.Out()), S_OK);
  EXPECT_EQ(text.view(), u"0042");
  keta = 1;
  EXPECT_EQ(early->ItoStr(&i, &keta, text.Out()), VbErrorHresult(5));
  com::ComPtr<IErrorInfo> error;
  ASSERT_EQ(GetErrorInfo(0, error.Out()), S_OK);
  com::BString description;
  error->GetDescription(description.Out());
  EXPECT_EQ(description.view(), u"Invalid procedure call or argument");
}

TEST_F(SearchObjectTest, RecordTypesArePublishedWithTheirLayout) {
  com::ComPtr<ITypeInfo> info;
  ASSERT_EQ(search_->GetTypeInfo(0, 0, info.Out()), S_OK);
  com::ComPtr<ITypeLib> lib;
  ASSERT_EQ(info->GetContainingTypeLib(lib.Out(), nullptr), S_OK);
  com::BString libName;
  ASSERT_EQ(lib->GetDocumentation(-1, libName.Out(), nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(libName.view(), u"Mirvale");

  struct Field {
    const char16_t* record;
    const char16_t* field;
    ULONG size, offset, elements;
  } fields[] = {
      {u"BookRec", u"theStart", 8, 0, 1},  {u"BookRec", u"theStop", 8, 4, 1},
      {u"KXBTREE", u"adp_adr", 72, 8, 4},  {u"KXBTREE", u"rec_cnt", 72, 24, 1},
      {u"KXBTREE", u"lay_cnt", 72, 48, 6}, {u"BTSEARCH", u"pos", 48, 12, 1},
      {u"BTSEARCH", u"ptr", 48, 16, 1},    {u"BTSEARCH", u"Cnt", 48, 20, 1},
      {u"BTSEARCH", u"not", 48, 24, 1},    {u"BTSEARCH", u"max", 48, 36, 1},
      {u"BTSEARCH", u"off", 48, 44, 1},
  };
  for (const Field& f : fields) {
    bool found = false;
    for (UINT t = 0; t < lib->GetTypeInfoCount(); ++t) {
      com::BString name;
      lib->GetDocumentation(static_cast<INT>(t), name.Out(), nullptr, nullptr, nullptr);
      if (name.view() != f.record) continue;
      com::ComPtr<ITypeInfo> record;
      ASSERT_EQ(lib->GetTypeInfo(t, record.Out()), S_OK);
      TYPEATTR* attr = nullptr;
      ASSERT_EQ(record->GetTypeAttr(&attr), S_OK);
      EXPECT_EQ(attr->typekind, TKIND_RECORD);
      EXPECT_EQ(attr->cbSizeInstance, f.size);
      for (WORD v = 0; v < attr->cVars; ++v) {
        VARDESC* var = nullptr;
        record->GetVarDesc(v, &var);
        com::BString fieldName;
        record->GetDocumentation(var->memid, fieldName.Out(), nullptr, nullptr, nullptr);
        if (fieldName.view() == f.field) {
          found = true;
          EXPECT_EQ(var->oInst, f.offset);
          EXPECT_EQ(var->cElements, f.elements);
        }
        record->ReleaseVarDesc(var);
      }
      record->ReleaseTypeAttr(attr);
    }
    EXPECT_TRUE(found) << std::string(f.field,
                                      f.field + std::char_traits<char16_t>::length(f.field));
  }
}

}  // namespace
