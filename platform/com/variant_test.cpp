// The automation conversion rules a Visual Basic component relies on.
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using com::Variant;

std::string Utf8(std::u16string_view s) {
  return std::string(s.begin(), s.end());
}

struct IntegerCase {
  Variant input;
  HRESULT hr;
  LONG value;
};

TEST(VariantTest, ToLongRoundsHalvesToEvenAndChecksRangeAfterRounding) {
  const IntegerCase cases[] = {
      {Variant(0.5), S_OK, 0},
      {Variant(1.5), S_OK, 2},
      {Variant(2.5), S_OK, 2},
      {Variant(-1.5), S_OK, -2},
      {Variant(-2.5), S_OK, -2},
      {Variant(2.6), S_OK, 3},
      {Variant(2147483647.49), S_OK, 2147483647},
      {Variant(2147483647.5), DISP_E_OVERFLOW, 0},
      {Variant(-2147483648.5), S_OK, INT32_MIN},
      {Variant(u" 12 "), S_OK, 12},
      {Variant(u"\t-7"), S_OK, -7},
      {Variant(u"+3.5"), S_OK, 4},
      {Variant(u"1e3"), S_OK, 1000},
      {Variant(u"1.5E+2"), S_OK, 150},
      {Variant(u".5"), S_OK, 0},
      {Variant(u"&H10"), S_OK, 16},
      {Variant(u"&hFFFFFFFF"), S_OK, -1},
      {Variant(u"&O17"), S_OK, 15},
      {Variant(u"2147483647"), S_OK, 2147483647},
      {Variant(u"2147483648"), DISP_E_OVERFLOW, 0},
      {Variant(u""), DISP_E_TYPEMISMATCH, 0},
      {Variant(u"12abc"), DISP_E_TYPEMISMATCH, 0},
      {Variant(u"1 2"), DISP_E_TYPEMISMATCH, 0},
      {Variant(u"&H"), DISP_E_TYPEMISMATCH, 0},
      {Variant(), S_OK, 0},
      {Variant(true), S_OK, -1},
      {Variant(SHORT{-5}), S_OK, -5},
      {Variant::Null(), DISP_E_TYPEMISMATCH, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    Variant out;
    EXPECT_EQ(VariantChangeType(&out, &cases[i].input, 0, VT_I4), cases[i].hr);
    if (cases[i].hr == S_OK) {
      EXPECT_EQ(out.vt, VT_I4);
      EXPECT_EQ(out.lVal, cases[i].value);
    } else {
      EXPECT_EQ(out.vt, VT_EMPTY);
    }
  }
}

TEST(VariantTest, ToShortHasItsOwnRange) {
  const IntegerCase cases[] = {
      {Variant(32767.5), DISP_E_OVERFLOW, 0},
      {Variant(-32768.5), S_OK, -32768},
      {Variant(u"32767"), S_OK, 32767},
      {Variant(u"32768"), DISP_E_OVERFLOW, 0},
      {Variant(u"&HFFFF"), S_OK, -1},
      {Variant(u"&H10000"), DISP_E_OVERFLOW, 0},
      {Variant(LONG{40000}), DISP_E_OVERFLOW, 0},
      {Variant(u" 9 "), S_OK, 9},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    Variant out;
    EXPECT_EQ(VariantChangeType(&out, &cases[i].input, 0, VT_I2), cases[i].hr);
    if (cases[i].hr == S_OK) {
      EXPECT_EQ(out.iVal, cases[i].value);
    }
  }
}

TEST(VariantTest, ToTextIsPlainDecimalWithFifteenDigits) {
  struct Case {
    Variant input;
    USHORT flags;
    const char* text;
  } cases[] = {
      {Variant(), 0, ""},
      {Variant(LONG{-123}), 0, "-123"},
      {Variant(SHORT{7}), 0, "7"},
      {Variant(0.1), 0, "0.1"},
      {Variant(1.0 / 3), 0, "0.333333333333333"},
      {Variant(123456789012345.0), 0, "123456789012345"},
      {Variant(1e15), 0, "1E+15"},
      {Variant(0.0001), 0, "0.0001"},
      {Variant(0.00001), 0, "1E-05"},
      {Variant(-0.0), 0, "0"},
      {Variant(2.5), 0, "2.5"},
      {Variant(true), VARIANT_ALPHABOOL, "True"},
      {Variant(false), VARIANT_ALPHABOOL, "False"},
      {Variant(true), 0, "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Variant out;
    ASSERT_EQ(VariantChangeType(&out, &c.input, c.flags, VT_BSTR), S_OK);
    EXPECT_EQ(Utf8(out.text()), c.text);
  }
  Variant null = Variant::Null(), out;
  EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
}

TEST(VariantTest, ByReferenceSourcesAreReadThroughAndCopiesAreDeep) {
  Variant target(u"42");
  Variant ref = Variant::RefTo(&target);
  Variant out;
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_I4), S_OK);
  EXPECT_EQ(out.lVal, 42);

  Variant copy;
  ASSERT_EQ(VariantCopyInd(&copy, &ref), S_OK);
  EXPECT_EQ(copy.vt, VT_BSTR);
  EXPECT_NE(copy.bstrVal, target.bstrVal);
  EXPECT_EQ(copy.text(), u"42");

  Variant inPlace(u"7");
  ASSERT_EQ(VariantChangeType(&inPlace, &inPlace, 0, VT_I2), S_OK);
  EXPECT_EQ(inPlace.vt, VT_I2);
  EXPECT_EQ(inPlace.iVal, 7);
}

}  // namespace
