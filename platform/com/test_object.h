// A small dual-interface class for the runtime's own tests: late binding, argument order,
// write-back, raised errors, registration and creation.
#pragma once

#include "platform/com/object.h"

// {6D1F4C1E-2A0B-4E55-9C7A-1B5E0C3D2F10}
constexpr CLSID CLSID_TestObject{
    0x6D1F4C1E, 0x2A0B, 0x4E55, {0x9C, 0x7A, 0x1B, 0x5E, 0x0C, 0x3D, 0x2F, 0x10}};
// {6D1F4C1E-2A0B-4E55-9C7A-1B5E0C3D2F11}
constexpr IID IID_ITestObject{
    0x6D1F4C1E, 0x2A0B, 0x4E55, {0x9C, 0x7A, 0x1B, 0x5E, 0x0C, 0x3D, 0x2F, 0x11}};

struct ITestObject : IDispatch {
  // result = first & "|" & second
  virtual HRESULT Concat(VARIANT* first, VARIANT* second, VARIANT* result) = 0;
  // Appends "!" to the caller's variable.
  virtual HRESULT Shout(VARIANT* text) = 0;
  // result = the decimal text of value * 2 (16-bit).
  virtual HRESULT Twice(SHORT* value, BSTR* result) = 0;
  // Raises run-time error `number` with description "failed".
  virtual HRESULT Fail(SHORT* number) = 0;
};

class TestObject final : public com::DispatchObject<TestObject, ITestObject> {
 public:
  static const com::InterfaceInfo& InterfaceDescription();
  static const com::TypeLibraryInfo& TypeLibraryDescription();

  HRESULT Concat(VARIANT* first, VARIANT* second, VARIANT* result) override;
  HRESULT Shout(VARIANT* text) override;
  HRESULT Twice(SHORT* value, BSTR* result) override;
  HRESULT Fail(SHORT* number) override;
};
