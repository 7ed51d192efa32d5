// Visual Basic conversions and the run-time errors they raise.
#include "common/variant_text.h"

#include <gtest/gtest.h>

#include "common/automation_error.h"

namespace vb {
namespace {

using com::Variant;

int32_t ErrorOf(auto&& call) {
  try {
    call();
  } catch (const AutomationError& e) {
    return e.number();
  }
  return 0;
}

TEST(VariantTextTest, ConversionFailuresRaiseTheirRunTimeErrors) {
  EXPECT_EQ(ErrorOf([] { CStr(Variant::Null()); }), kInvalidUseOfNull);
  EXPECT_EQ(ErrorOf([] { CLng(Variant::Null()); }), kInvalidUseOfNull);
  EXPECT_EQ(ErrorOf([] { CLng(Variant(u"abc")); }), kTypeMismatch);
  EXPECT_EQ(ErrorOf([] { CLng(Variant(u"")); }), kTypeMismatch);
  EXPECT_EQ(ErrorOf([] { CLng(Variant(u"2147483648")); }), kOverflow);
  EXPECT_EQ(ErrorOf([] { CInt(Variant(32767.5)); }), kOverflow);
  EXPECT_EQ(ErrorOf([] { WordText(Variant(LONG{5})); }), kTypeMismatch);
  EXPECT_EQ(ErrorOf([] { WordText(Variant::Null()); }), kInvalidUseOfNull);
  EXPECT_EQ(CLng(Variant(u" 20 ")), 20);
  EXPECT_EQ(CStr(Variant(LONG{123})), u"123");
  EXPECT_EQ(CStr(Variant()), u"");
  EXPECT_EQ(WordText(Variant()), u"");
}

TEST(VariantTextTest, ComparingWithTextComparesTheValuesText) {
  EXPECT_TRUE(TextEquals(Variant(u"1"), u"1"));
  EXPECT_TRUE(TextEquals(Variant(LONG{1}), u"1"));
  EXPECT_TRUE(TextEquals(Variant(1.0), u"1"));
  EXPECT_FALSE(TextEquals(Variant(u" 1"), u"1"));
  EXPECT_FALSE(TextEquals(Variant(u"01"), u"1"));
  EXPECT_FALSE(TextEquals(Variant(u"1 "), u"1"));
  EXPECT_FALSE(TextEquals(Variant(), u"1"));
  EXPECT_FALSE(TextEquals(Variant::Null(), u"1"));
  EXPECT_TRUE(IsEmptyString(Variant()));
  EXPECT_TRUE(IsEmptyString(Variant(u"")));
  EXPECT_FALSE(IsEmptyString(Variant(u" ")));
  EXPECT_FALSE(IsEmptyString(Variant(LONG{0})));
  EXPECT_EQ(DecimalText(-2147483648LL), u"-2147483648");
  EXPECT_EQ(DecimalText(0), u"0");
}

}  // namespace
}  // namespace vb
