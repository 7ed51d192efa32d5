// The common failure text.
#include "common/failure_text.h"

#include "common/variant_text.h"
#include "platform/com/unknown.h"

namespace vb {

std::u16string FailureText(const AutomationError& error) {
  std::u16string text = error.description();
  text += u"(";
  text += DecimalText(error.number());
  text += u")";
  text += DecimalText(static_cast<int64_t>(LastDllError()));
  return text;
}

void SetStringResult(VARIANT* result, std::u16string_view text) {
  VariantInit(result);
  result->bstrVal = com::AllocBstr(text);
  if (result->bstrVal == nullptr && !text.empty()) throw std::bad_alloc();
  result->vt = VT_BSTR;
}

HRESULT RaiseToCaller(const AutomationError& error, std::u16string_view source) {
  return com::RaiseError(VbErrorHresult(error.number()), source, error.description());
}

}  // namespace vb
