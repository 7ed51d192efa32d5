// VARIANT memory rules and the automation conversion rules (see variant.h).
#include "platform/com/variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "platform/com/unknown.h"

void VariantInit(VARIANT* v) {
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->record.pvRecord = nullptr;
  v->record.pRecInfo = nullptr;
}

HRESULT VariantClear(VARIANT* v) {
  if ((v->vt & VT_BYREF) == 0) {
    switch (v->vt) {
      case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
      case VT_DISPATCH:
      case VT_UNKNOWN:
        if (v->punkVal != nullptr) v->punkVal->Release();
        break;
      default:
        break;
    }
  }
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
  if (dest == src) return S_OK;
  VARIANT copy = *src;
  if ((src->vt & VT_BYREF) == 0) {
    switch (src->vt) {
      case VT_BSTR:
        if (src->bstrVal != nullptr) {
          copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<const char*>(src->bstrVal),
                                               SysStringByteLen(src->bstrVal));
          if (copy.bstrVal == nullptr) return E_OUTOFMEMORY;
        }
        break;
      case VT_DISPATCH:
      case VT_UNKNOWN:
        if (src->punkVal != nullptr) src->punkVal->AddRef();
        break;
      default:
        break;
    }
  }
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src) {
  if ((src->vt & VT_BYREF) == 0) return VariantCopy(dest, src);
  VARIANT value;
  VariantInit(&value);
  switch (src->vt & ~VT_BYREF) {
    case VT_VARIANT:
      return VariantCopyInd(dest, src->pvarVal);
    case VT_I2:
      value.vt = VT_I2, value.iVal = *src->piVal;
      break;
    case VT_I4:
      value.vt = VT_I4, value.lVal = *src->plVal;
      break;
    case VT_R8:
      value.vt = VT_R8, value.dblVal = *src->pdblVal;
      break;
    case VT_BOOL:
      value.vt = VT_BOOL, value.boolVal = *src->pboolVal;
      break;
    case VT_UI1:
      value.vt = VT_UI1, value.bVal = *src->pbVal;
      break;
    case VT_ERROR:
      value.vt = VT_ERROR, value.scode = *src->pscode;
      break;
    case VT_BSTR:
      value.vt = VT_BSTR, value.bstrVal = *src->pbstrVal;
      break;
    case VT_DISPATCH:
      value.vt = VT_DISPATCH, value.pdispVal = *src->ppdispVal;
      break;
    case VT_UNKNOWN:
      value.vt = VT_UNKNOWN, value.punkVal = *src->ppunkVal;
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  return VariantCopy(dest, &value);  // duplicates the BSTR or adds the reference
}

namespace {

// A number read from text: either a decimal value or the raw bits of "&H" / "&O" text.
struct ParsedNumber {
  double value = 0;
  bool isRaw = false;
  uint32_t raw = 0;
};

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

// Reads automation numeric text. Fails with DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW.
HRESULT ParseNumber(std::u16string_view text, ParsedNumber* out) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty()) return DISP_E_TYPEMISMATCH;

  if (text.size() >= 3 && text[0] == u'&' && (text[1] | 0x20) == u'h') {
    uint64_t value = 0;
    for (char16_t c : text.substr(2)) {
      int d = (c >= u'0' && c <= u'9')   ? c - u'0'
              : (c >= u'a' && c <= u'f') ? c - u'a' + 10
              : (c >= u'A' && c <= u'F') ? c - u'A' + 10
                                         : -1;
      if (d < 0) return DISP_E_TYPEMISMATCH;
      value = value * 16 + static_cast<uint64_t>(d);
      if (value > 0xFFFFFFFFu) return DISP_E_OVERFLOW;
    }
    out->isRaw = true;
    out->raw = static_cast<uint32_t>(value);
    return S_OK;
  }
  if (text.size() >= 3 && text[0] == u'&' && (text[1] | 0x20) == u'o') {
    uint64_t value = 0;
    for (char16_t c : text.substr(2)) {
      if (c < u'0' || c > u'7') return DISP_E_TYPEMISMATCH;
      value = value * 8 + static_cast<uint64_t>(c - u'0');
      if (value > 0xFFFFFFFFu) return DISP_E_OVERFLOW;
    }
    out->isRaw = true;
    out->raw = static_cast<uint32_t>(value);
    return S_OK;
  }

  // [sign] digits [. digits] [(E|e|D|d) [sign] digits], with at least one mantissa digit.
  std::string ascii;
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ascii += char(text[i++]);
    return i - start;
  };
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    if (text[i] == u'-') ascii += '-';
    ++i;
  }
  size_t mantissa = digits();
  if (i < text.size() && text[i] == u'.') {
    ascii += '.';
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return DISP_E_TYPEMISMATCH;
  if (i < text.size() &&
      (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
    ascii += 'e';
    ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ascii += char(text[i++]);
    if (digits() == 0) return DISP_E_TYPEMISMATCH;
  }
  if (i != text.size()) return DISP_E_TYPEMISMATCH;
  auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), out->value);
  if (error == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  if (error != std::errc() || end != ascii.data() + ascii.size()) return DISP_E_TYPEMISMATCH;
  return S_OK;
}

// Rounds half to even.
double RoundHalfEven(double x) {
  double r = std::round(x);  // halves away from zero
  if (std::fabs(x - std::trunc(x)) == 0.5) r = 2.0 * std::round(x / 2.0);
  return r;
}

// The value of a non-BYREF scalar as a double, or a failure.
HRESULT NumberOf(const VARIANT& v, ParsedNumber* out) {
  switch (v.vt) {
    case VT_EMPTY:
      out->value = 0;
      return S_OK;
    case VT_I2:
      out->value = v.iVal;
      return S_OK;
    case VT_I4:
      out->value = v.lVal;
      return S_OK;
    case VT_UI1:
      out->value = v.bVal;
      return S_OK;
    case VT_R4:
      out->value = v.fltVal;
      return S_OK;
    case VT_R8:
      out->value = v.dblVal;
      return S_OK;
    case VT_BOOL:
      out->value = v.boolVal != 0 ? -1 : 0;
      return S_OK;
    case VT_BSTR:
      return ParseNumber(com::BstrView(v.bstrVal), out);
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

HRESULT ToInteger(const VARIANT& v, int64_t low, int64_t high, int bits, int64_t* result) {
  ParsedNumber n;
  if (HRESULT hr = NumberOf(v, &n); FAILED(hr)) return hr;
  if (n.isRaw) {
    if (bits == 16) {
      if (n.raw > 0xFFFFu) return DISP_E_OVERFLOW;
      *result = static_cast<int16_t>(static_cast<uint16_t>(n.raw));
    } else {
      *result = static_cast<int32_t>(n.raw);
    }
    return S_OK;
  }
  double r = RoundHalfEven(n.value);
  if (!(r >= static_cast<double>(low) && r <= static_cast<double>(high))) return DISP_E_OVERFLOW;
  *result = static_cast<int64_t>(r);
  return S_OK;
}

std::u16string Ascii(const char* text) {
  return std::u16string(text, text + std::strlen(text));
}

std::u16string DoubleText(double x) {
  if (x == 0) return u"0";  // also -0
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.15G", x);
  return Ascii(buffer);
}

HRESULT ToText(const VARIANT& v, USHORT flags, std::u16string* text) {
  switch (v.vt) {
    case VT_EMPTY:
      text->clear();
      return S_OK;
    case VT_I2:
      *text = Ascii(std::to_string(v.iVal).c_str());
      return S_OK;
    case VT_I4:
      *text = Ascii(std::to_string(v.lVal).c_str());
      return S_OK;
    case VT_UI1:
      *text = Ascii(std::to_string(v.bVal).c_str());
      return S_OK;
    case VT_R4:
      *text = DoubleText(v.fltVal);
      return S_OK;
    case VT_R8:
      *text = DoubleText(v.dblVal);
      return S_OK;
    case VT_BOOL:
      if (flags & VARIANT_ALPHABOOL) {
        *text = v.boolVal ? u"True" : u"False";
      } else {
        *text = v.boolVal ? u"-1" : u"0";
      }
      return S_OK;
    case VT_BSTR:
      *text = com::BstrView(v.bstrVal);
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? a[i] + 32 : a[i];
    char16_t y = b[i] >= u'A' && b[i] <= u'Z' ? b[i] + 32 : b[i];
    if (x != y) return false;
  }
  return true;
}

HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT* out) {
  VariantInit(out);
  if (src.vt == vt && vt != VT_DISPATCH && vt != VT_UNKNOWN) return VariantCopy(out, &src);
  switch (vt) {
    case VT_EMPTY:
      return S_OK;
    case VT_NULL:
      if (src.vt != VT_NULL) return DISP_E_TYPEMISMATCH;
      out->vt = VT_NULL;
      return S_OK;
    case VT_I2:
    case VT_I4: {
      int64_t value;
      HRESULT hr = vt == VT_I2 ? ToInteger(src, INT16_MIN, INT16_MAX, 16, &value)
                               : ToInteger(src, INT32_MIN, INT32_MAX, 32, &value);
      if (FAILED(hr)) return hr;
      out->vt = vt;
      if (vt == VT_I2) {
        out->iVal = static_cast<SHORT>(value);
      } else {
        out->lVal = static_cast<LONG>(value);
      }
      return S_OK;
    }
    case VT_R8: {
      ParsedNumber n;
      if (HRESULT hr = NumberOf(src, &n); FAILED(hr)) return hr;
      out->vt = VT_R8;
      out->dblVal = n.isRaw ? static_cast<int32_t>(n.raw) : n.value;
      return S_OK;
    }
    case VT_BOOL: {
      if (src.vt == VT_BSTR) {
        std::u16string_view text = com::BstrView(src.bstrVal);
        if (EqualsIgnoringAsciiCase(text, u"True")) {
          out->vt = VT_BOOL, out->boolVal = VARIANT_TRUE;
          return S_OK;
        }
        if (EqualsIgnoringAsciiCase(text, u"False")) {
          out->vt = VT_BOOL, out->boolVal = VARIANT_FALSE;
          return S_OK;
        }
      }
      ParsedNumber n;
      if (HRESULT hr = NumberOf(src, &n); FAILED(hr)) return hr;
      out->vt = VT_BOOL;
      out->boolVal = (n.isRaw ? n.raw != 0 : n.value != 0) ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    case VT_BSTR: {
      std::u16string text;
      if (HRESULT hr = ToText(src, flags, &text); FAILED(hr)) return hr;
      out->bstrVal = com::AllocBstr(text);
      if (out->bstrVal == nullptr && !text.empty()) return E_OUTOFMEMORY;
      out->vt = VT_BSTR;
      return S_OK;
    }
    case VT_VARIANT:
      return VariantCopy(out, &src);
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

}  // namespace

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt) {
  VARIANT value;
  VariantInit(&value);
  if (HRESULT hr = VariantCopyInd(&value, src); FAILED(hr)) return hr;
  VARIANT converted;
  HRESULT hr = Convert(value, flags, vt, &converted);
  VariantClear(&value);
  if (FAILED(hr)) {
    VariantClear(&converted);
    return hr;
  }
  VariantClear(dest);
  *dest = converted;
  return S_OK;
}
