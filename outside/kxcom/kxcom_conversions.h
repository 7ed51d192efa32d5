// The pieces of the Kxcom conversions that the exports need beyond kxcom_core.h: widening
// with an output limit, and in-place replacement over a raw buffer. Thread-safe; no state.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "outside/kxcom/kana_tables.h"

namespace kxcom {

// Appends the full-width form of `source` to `out` (as HanToZen) while `out` stays within
// `limit` bytes, stopping before the first character that would not fit. Returns the number
// of source bytes consumed.
size_t HanToZenBounded(std::string_view source, size_t limit, std::string& out);

// Replaces, in text[0..size), every double-byte character that `map` maps; characters the
// map deletes are left (the in-place conversions never delete). Never changes the length.
void ReplaceDoubleBytes(char* text, size_t size, const DoubleByteMap& map);

}  // namespace kxcom
