// A lookup key as the index matches it: its characters, and whether it was anchored by a
// leading "∈" (the rest must then match at the start of a segment). Thread-safe (pure
// functions).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "outside/fulltext/lookup_status.h"

namespace fulltext {

struct LookupKey {
  bool anchored = false;
  std::string_view text;             // the bytes to match, without the anchor
  std::vector<uint16_t> characters;  // the codes of `text`
};

// Splits `bytes` into characters. Returns kEmptyKey for an empty key or the anchor alone,
// kBadKey when a byte pair is not a double-byte code (full_width.h), kOk otherwise. `key->text`
// points into `bytes`.
Status ParseKey(std::string_view bytes, LookupKey* key);

}  // namespace fulltext
