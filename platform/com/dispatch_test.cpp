// Late binding over a description: names, argument order, by-reference write-back, raised
// errors, and the published type information.
#include "platform/com/dispatch.h"

#include <gtest/gtest.h>

#include "platform/com/com_ptr.h"
#include "platform/com/test_object.h"

namespace {

using com::Variant;

com::ComPtr<IDispatch> NewObject() {
  return com::ComPtr<IDispatch>::Attach(new TestObject());
}

DISPID IdOf(IDispatch* object, const char16_t* name) {
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = 0;
  EXPECT_EQ(object->GetIDsOfNames(IID_IUnknown, names, 1, 0, &id), S_OK);
  return id;
}

TEST(DispatchTest, NamesBindCaseInsensitivelyToTheirIds) {
  auto object = NewObject();
  EXPECT_EQ(IdOf(object.get(), u"concat"), 0x60030000);
  EXPECT_EQ(IdOf(object.get(), u"TWICE"), 0x60030005);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Nope")};
  DISPID id = 0;
  EXPECT_EQ(object->GetIDsOfNames(IID_IUnknown, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST(DispatchTest, ArgumentsArriveLastFirstAndVariablesAreWrittenBack) {
  auto object = NewObject();
  Variant first(u"one"), second(u"two");
  Variant args[] = {Variant::RefTo(&second), Variant::RefTo(&first)};
  DISPPARAMS params{args, nullptr, 2, 0};
  Variant result;
  ASSERT_EQ(object->Invoke(0x60030000, IID_IUnknown, 0, DISPATCH_METHOD, &params, &result, nullptr,
                           nullptr),
            S_OK);
  EXPECT_EQ(result.text(), u"one|two");

  Variant variable(u"hey");
  Variant byRef[] = {Variant::RefTo(&variable)};
  DISPPARAMS one{byRef, nullptr, 1, 0};
  ASSERT_EQ(
      object->Invoke(0x60030001, IID_IUnknown, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr),
      S_OK);
  EXPECT_EQ(variable.text(), u"hey!");

  Variant byValue[] = {Variant(u"hey")};
  DISPPARAMS value{byValue, nullptr, 1, 0};
  ASSERT_EQ(object->Invoke(0x60030001, IID_IUnknown, 0, DISPATCH_METHOD, &value, nullptr, nullptr,
                           nullptr),
            S_OK);
  EXPECT_EQ(byValue[0].text(), u"hey");
}

TEST(DispatchTest, TypedParametersConvertOrReportTheBadArgument) {
  auto object = NewObject();
  Variant text(u" 21 ");
  Variant args[] = {Variant::RefTo(&text)};
  DISPPARAMS params{args, nullptr, 1, 0};
  Variant result;
  ASSERT_EQ(object->Invoke(0x60030005, IID_IUnknown, 0, DISPATCH_METHOD, &params, &result, nullptr,
                           nullptr),
            S_OK);
  EXPECT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(result.text(), u"42");

  Variant bad[] = {Variant(u"x")};
  DISPPARAMS badParams{bad, nullptr, 1, 0};
  UINT argErr = 99;
  EXPECT_EQ(object->Invoke(0x60030005, IID_IUnknown, 0, DISPATCH_METHOD, &badParams, &result,
                           nullptr, &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(object->Invoke(0x60030005, IID_IUnknown, 0, DISPATCH_METHOD, &none, &result, nullptr,
                           nullptr),
            DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(
      object->Invoke(0x12345, IID_IUnknown, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
      DISP_E_MEMBERNOTFOUND);
}

TEST(DispatchTest, RaisedErrorsBecomeExceptionsWithTheirDescription) {
  auto object = NewObject();
  Variant args[] = {Variant(SHORT{53})};
  DISPPARAMS params{args, nullptr, 1, 0};
  EXCEPINFO info{};
  ASSERT_EQ(object->Invoke(0x60030006, IID_IUnknown, 0, DISPATCH_METHOD, &params, nullptr, &info,
                           nullptr),
            DISP_E_EXCEPTION);
  EXPECT_EQ(info.scode, VbErrorHresult(53));
  EXPECT_EQ(com::BstrView(info.bstrDescription), u"failed");
  EXPECT_EQ(com::BstrView(info.bstrSource), u"ComTest");
  ClearExcepInfo(&info);
}

TEST(DispatchTest, TypeInformationPublishesMethodsParametersAndRecords) {
  auto object = NewObject();
  com::ComPtr<ITypeInfo> info;
  ASSERT_EQ(object->GetTypeInfo(0, 0, info.Out()), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  EXPECT_EQ(attr->cFuncs, 4);
  info->ReleaseTypeAttr(attr);

  FUNCDESC* func = nullptr;
  ASSERT_EQ(info->GetFuncDesc(2, &func), S_OK);
  EXPECT_EQ(func->memid, 0x60030005);
  EXPECT_EQ(func->oVft, static_cast<SHORT>(9 * sizeof(void*)));
  info->ReleaseFuncDesc(func);
  BSTR names[3] = {};
  UINT count = 0;
  ASSERT_EQ(info->GetNames(0x60030000, names, 3, &count), S_OK);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(com::BstrView(names[0]), u"Concat");
  EXPECT_EQ(com::BstrView(names[2]), u"second");
  for (BSTR n : names) SysFreeString(n);

  com::ComPtr<ITypeLib> lib;
  ASSERT_EQ(info->GetContainingTypeLib(lib.Out(), nullptr), S_OK);
  com::ComPtr<ITypeInfo> record;
  ASSERT_EQ(lib->GetTypeInfo(1, record.Out()), S_OK);
  ASSERT_EQ(record->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_RECORD);
  EXPECT_EQ(attr->cbSizeInstance, 8u);
  record->ReleaseTypeAttr(attr);
  VARDESC* var = nullptr;
  ASSERT_EQ(record->GetVarDesc(1, &var), S_OK);
  EXPECT_EQ(var->oInst, 4u);
  EXPECT_EQ(var->cElements, 2u);
  record->ReleaseVarDesc(var);
}

}  // namespace
