// The common failure text of both servers: the failure's description, "(", its number in
// decimal, ")", and the error recorded after the most recent outside call, in decimal. It is
// built from the error alone: it never holds text the caller passed in.
//
// ReturnTextOrFailure runs a public method's steps under its one failure handler: the steps'
// text, or the failure text when they throw, becomes the method's VARIANT string result.
// Nothing escapes it.
#pragma once

#include <new>
#include <string>

#include "common/automation_error.h"
#include "common/last_dll_error.h"
#include "platform/com/variant.h"

namespace vb {

std::u16string FailureText(const AutomationError& error);

// Writes a fresh VT_BSTR holding `text` into the [out, retval] VARIANT.
void SetStringResult(VARIANT* result, std::u16string_view text);

// `steps` returns the method's result as a com::Variant.
template <class Steps>
HRESULT ReturnTextOrFailure(VARIANT* result, Steps&& steps) noexcept {
  if (result == nullptr) return E_POINTER;
  ResetLastDllError();
  try {
    try {
      com::Variant value = steps();
      *result = value.Detach();
    } catch (const AutomationError& error) {
      SetStringResult(result, FailureText(error));
    } catch (const std::bad_alloc&) {
      SetStringResult(result, FailureText(AutomationError(kOutOfMemory)));
    } catch (...) {
      SetStringResult(result, FailureText(AutomationError(kInternalError)));
    }
  } catch (...) {  // not even the failure text could be built
    VariantInit(result);
  }
  return S_OK;
}

// For the methods that raise their failures to the caller: the HRESULT of the error, with
// the thread's error object set to its description.
HRESULT RaiseToCaller(const AutomationError& error, std::u16string_view source);

template <class Steps>
HRESULT RunRaising(std::u16string_view source, Steps&& steps) noexcept {
  ResetLastDllError();
  try {
    try {
      steps();
      return S_OK;
    } catch (const AutomationError& error) {
      return RaiseToCaller(error, source);
    } catch (const std::bad_alloc&) {
      return RaiseToCaller(AutomationError(kOutOfMemory), source);
    } catch (...) {
      return RaiseToCaller(AutomationError(kInternalError), source);
    }
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace vb
