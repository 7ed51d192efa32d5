// The confirmation of a candidate record: does the key occur in the record's text (its
// segments joined by 00 00, index_format.h) starting on a character boundary? Thread-safe
// (pure functions).
#pragma once

#include <string_view>

namespace fulltext {

// True when `key` (full-width, not empty) occurs in `text` at an even offset. A match never
// spans a separator, since no key byte is 0.
bool ContainsAligned(std::string_view text, std::string_view key);

// True when some segment of `text` starts with `key` (full-width, not empty).
bool SomeSegmentStartsWith(std::string_view text, std::string_view key);

}  // namespace fulltext
