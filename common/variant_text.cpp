// Visual Basic conversions over the automation runtime's rules.
#include "common/variant_text.h"

#include "common/automation_error.h"

namespace vb {
namespace {

const VARIANT& Direct(const VARIANT& value) {
  return value.vt == (VT_BYREF | VT_VARIANT) ? *value.pvarVal : value;
}

[[noreturn]] void RaiseConversion(const VARIANT& value, HRESULT hr) {
  if ((Direct(value).vt & VT_TYPEMASK) == VT_NULL) Raise(kInvalidUseOfNull);
  if (hr == DISP_E_OVERFLOW) Raise(kOverflow);
  if (hr == E_OUTOFMEMORY) Raise(kOutOfMemory);
  Raise(kTypeMismatch);
}

com::Variant Converted(const VARIANT& value, VARTYPE vt, USHORT flags) {
  if ((Direct(value).vt & VT_TYPEMASK) == VT_NULL) Raise(kInvalidUseOfNull);
  com::Variant out;
  HRESULT hr = VariantChangeType(&out, &value, flags, vt);
  if (FAILED(hr)) RaiseConversion(value, hr);
  return out;
}

}  // namespace

std::u16string CStr(const VARIANT& value) {
  return std::u16string(Converted(value, VT_BSTR, VARIANT_ALPHABOOL).text());
}

int32_t CLng(const VARIANT& value) {
  return Converted(value, VT_I4, 0).lVal;
}

int16_t CInt(const VARIANT& value) {
  return Converted(value, VT_I2, 0).iVal;
}

bool TextEquals(const VARIANT& value, std::u16string_view text) {
  if ((Direct(value).vt & VT_TYPEMASK) == VT_NULL) return false;
  return CStr(value) == text;
}

bool IsEmptyString(const VARIANT& value) {
  const VARIANT& v = Direct(value);
  if (v.vt == VT_EMPTY) return true;
  if (v.vt == VT_BSTR) return SysStringLen(v.bstrVal) == 0;
  if (v.vt == (VT_BYREF | VT_BSTR)) return SysStringLen(*v.pbstrVal) == 0;
  return false;
}

std::u16string WordText(const VARIANT& value) {
  const VARIANT& v = Direct(value);
  switch (v.vt) {
    case VT_EMPTY:
      return {};
    case VT_BSTR:
      return std::u16string(com::BstrView(v.bstrVal));
    case VT_BYREF | VT_BSTR:
      return std::u16string(com::BstrView(*v.pbstrVal));
    case VT_NULL:
      Raise(kInvalidUseOfNull);
    default:
      Raise(kTypeMismatch);
  }
}

std::u16string DecimalText(int64_t value) {
  char16_t digits[24];
  char16_t* end = digits + 24;
  char16_t* p = end;
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    *--p = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = u'-';
  return std::u16string(p, end);
}

void AssignString(VARIANT* target, std::u16string_view text) {
  if (target->vt == (VT_BYREF | VT_VARIANT)) target = target->pvarVal;
  BSTR fresh = com::AllocBstr(text);
  if (fresh == nullptr && !text.empty()) throw std::bad_alloc();
  VariantClear(target);
  target->vt = VT_BSTR;
  target->bstrVal = fresh;
}

}  // namespace vb
