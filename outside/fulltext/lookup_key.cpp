// Key parsing: validity first, then the anchor.
#include "outside/fulltext/lookup_key.h"

#include "outside/fulltext/full_width.h"

namespace fulltext {

Status ParseKey(std::string_view bytes, LookupKey* key) {
  if (bytes.empty()) return kEmptyKey;
  if (!IsFullWidth(bytes)) return kBadKey;
  key->anchored = CharacterAt(bytes.data(), 0) == kAnchorCharacter;
  key->text = key->anchored ? bytes.substr(2) : bytes;
  if (key->text.empty()) return kEmptyKey;
  key->characters.clear();
  for (size_t at = 0; at < key->text.size(); at += 2) {
    key->characters.push_back(CharacterAt(key->text.data(), at));
  }
  return kOk;
}

}  // namespace fulltext
