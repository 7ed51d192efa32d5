// Opening an index (structure and checksum checks) and looking keys up in it: exact answers
// from one posting list for keys of up to three characters, otherwise candidates from the
// intersection of the key's trigram lists, rarest first, confirmed against the record texts.
#include "outside/fulltext/index_reader.h"

#include <algorithm>
#include <cstring>

#include "outside/fulltext/crc32c.h"
#include "outside/fulltext/index_format.h"
#include "outside/fulltext/text_match.h"

namespace fulltext {
namespace {

using format::LoadU32;
using format::LoadU64;

uint64_t LoadKey(const unsigned char* keys, uint32_t width, uint32_t i) {
  return width == 8 ? LoadU64(keys + size_t{i} * 8) : LoadU32(keys + size_t{i} * 4);
}

// The key of the gram of `length` characters starting at `first`.
uint64_t GramKey(const uint16_t* first, uint32_t length) {
  uint64_t key = 0;
  for (uint32_t i = 0; i < length; ++i) key = key << 16 | first[i];
  return key;
}

}  // namespace

Status Index::Open(const unsigned char* data, size_t size) {
  modes_.clear();
  Status status = ReadSections(data, size);
  if (status != kOk) modes_.clear();
  return status;
}

Status Index::ReadSections(const unsigned char* data, size_t size) {
  using namespace format;
  if (size < kHeaderSize + kTrailerSize || std::memcmp(data, kMagic, sizeof kMagic) != 0 ||
      LoadU32(data + kVersionAt) != kVersion) {
    return kCorruptIndex;
  }
  uint32_t modeCount = LoadU32(data + kModeCountAt);
  recordCount_ = LoadU32(data + kRecordCountAt);
  if (modeCount < 1 || modeCount > kMaxModes || recordCount_ > INT32_MAX ||
      LoadU32(data + kSectionCountAt) != SectionCount(modeCount) ||
      LoadU64(data + kFileSizeAt) != size) {
    return kCorruptIndex;
  }
  uint64_t bodyEnd = size - kTrailerSize;
  uint64_t tableEnd = kHeaderSize + uint64_t{kSectionEntrySize} * SectionCount(modeCount);
  if (tableEnd > bodyEnd) return kCorruptIndex;
  std::vector<Span> sections(SectionCount(modeCount));
  uint64_t previousEnd = tableEnd;
  for (size_t i = 0; i < sections.size(); ++i) {
    uint64_t offset = LoadU64(data + kHeaderSize + i * kSectionEntrySize);
    uint64_t length = LoadU64(data + kHeaderSize + i * kSectionEntrySize + 8);
    if (offset % 8 != 0 || offset < previousEnd || offset > bodyEnd || length > bodyEnd - offset) {
      return kCorruptIndex;
    }
    sections[i] = {data + offset, length};
    previousEnd = offset + length;
  }
  if (Crc32c(data, bodyEnd) != LoadU32(data + bodyEnd)) return kCorruptIndex;
  if (sections[0].size != uint64_t{recordCount_} * 4) return kCorruptIndex;
  recordNumbers_ = sections[0].data;
  if (!CheckRecordNumbers()) return kCorruptIndex;
  modes_.resize(modeCount);
  for (uint32_t m = 1; m <= modeCount; ++m) {
    if (!OpenMode(m, &sections[TextOffsetsSection(m)])) return kCorruptIndex;
  }
  return kOk;
}

bool Index::CheckRecordNumbers() const {
  for (uint32_t i = 1; i < recordCount_; ++i) {
    if (static_cast<int32_t>(LoadU32(recordNumbers_ + size_t{i} * 4)) <=
        static_cast<int32_t>(LoadU32(recordNumbers_ + size_t{i - 1} * 4))) {
      return false;
    }
  }
  return true;
}

bool Index::OpenMode(uint32_t m, const Span* sections) {
  Mode& mode = modes_[m - 1];
  if (sections[0].size != (uint64_t{recordCount_} + 1) * 8) return false;
  mode.textOffsets = sections[0].data;
  mode.text = sections[1];
  if (!CheckTextOffsets(mode)) return false;
  for (uint32_t length = 1; length <= format::kMaxGramLength; ++length) {
    if (!OpenGramTable(sections[2 * length], sections[2 * length + 1], format::KeyWidth(length),
                       &mode.grams[length - 1])) {
      return false;
    }
  }
  return true;
}

bool Index::CheckTextOffsets(const Mode& mode) const {
  uint64_t previous = 0;
  for (uint32_t o = 0; o <= recordCount_; ++o) {
    uint64_t offset = LoadU64(mode.textOffsets + size_t{o} * 8);
    if (offset % 2 != 0 || offset < previous || (o == 0 && offset != 0)) return false;
    previous = offset;
  }
  return previous == mode.text.size;
}

bool Index::OpenGramTable(Span table, Span postings, uint32_t keyWidth, GramTable* out) {
  if (table.size < 4 || (table.size - 4) % (keyWidth + 4) != 0) return false;
  uint64_t count = (table.size - 4) / (keyWidth + 4);
  if (count > UINT32_MAX) return false;
  out->keys = table.data;
  out->offsets = table.data + count * keyWidth;
  out->count = static_cast<uint32_t>(count);
  out->keyWidth = keyWidth;
  out->postings = postings;
  for (uint32_t i = 1; i < out->count; ++i) {
    if (LoadKey(out->keys, keyWidth, i) <= LoadKey(out->keys, keyWidth, i - 1)) return false;
  }
  // Every list holds at least its header byte, so the offsets strictly ascend.
  if (LoadU32(out->offsets) != 0) return false;
  for (uint32_t i = 1; i <= out->count; ++i) {
    if (LoadU32(out->offsets + size_t{i} * 4) <= LoadU32(out->offsets + size_t{i - 1} * 4)) {
      return false;
    }
  }
  return LoadU32(out->offsets + size_t{out->count} * 4) == postings.size;
}

bool Index::FindGram(const GramTable& table, uint64_t gram, PostingList* list, bool* found) const {
  uint32_t low = 0, high = table.count;
  while (low < high) {
    uint32_t middle = low + (high - low) / 2;
    if (LoadKey(table.keys, table.keyWidth, middle) < gram) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  *found = low < table.count && LoadKey(table.keys, table.keyWidth, low) == gram;
  if (!*found) return true;
  const unsigned char* base = table.postings.data;
  return list->Open(base + LoadU32(table.offsets + size_t{low} * 4),
                    base + LoadU32(table.offsets + size_t{low + 1} * 4), recordCount_);
}

Status Index::Find(int mode, std::string_view keyBytes, std::vector<int32_t>* hits) const {
  LookupKey key;
  Status status = ParseKey(keyBytes, &key);
  if (status != kOk) return status;
  if (mode < 1 || static_cast<uint32_t>(mode) > modeCount()) return kNoSuchMode;
  const Mode& m = modes_[static_cast<size_t>(mode - 1)];
  std::vector<uint32_t> ordinals;
  bool exact = false;
  status = Candidates(m, key, &ordinals, &exact);
  if (status != kOk) return status;
  if (!exact) Confirm(m, key, &ordinals);
  hits->resize(ordinals.size());
  for (size_t i = 0; i < ordinals.size(); ++i) {
    (*hits)[i] = static_cast<int32_t>(LoadU32(recordNumbers_ + size_t{ordinals[i]} * 4));
  }
  return kOk;
}

Status Index::Candidates(const Mode& mode, const LookupKey& key, std::vector<uint32_t>* ordinals,
                         bool* exact) const {
  uint32_t length = static_cast<uint32_t>(key.characters.size());
  uint32_t gramLength = std::min(length, format::kMaxGramLength);
  std::vector<uint64_t> grams;
  for (uint32_t i = 0; i + gramLength <= length; ++i) {
    grams.push_back(GramKey(key.characters.data() + i, gramLength));
  }
  std::sort(grams.begin(), grams.end());
  grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
  std::vector<PostingList> lists(grams.size());
  for (size_t i = 0; i < grams.size(); ++i) {
    bool found = false;
    if (!FindGram(mode.grams[gramLength - 1], grams[i], &lists[i], &found)) {
      return kCorruptIndex;
    }
    if (!found) {
      *exact = true;
      return kOk;
    }
  }
  *exact = !key.anchored && length <= format::kMaxGramLength;
  std::sort(lists.begin(), lists.end(),
            [](const PostingList& a, const PostingList& b) { return a.count() < b.count(); });
  if (!lists[0].Decode(ordinals)) return kCorruptIndex;
  for (size_t i = 1; i < lists.size() && !ordinals->empty(); ++i) {
    if (!lists[i].Filter(ordinals)) return kCorruptIndex;
  }
  return kOk;
}

std::string_view Index::TextOf(const Mode& mode, uint32_t ordinal) const {
  uint64_t begin = LoadU64(mode.textOffsets + size_t{ordinal} * 8);
  uint64_t end = LoadU64(mode.textOffsets + size_t{ordinal + 1} * 8);
  return {reinterpret_cast<const char*>(mode.text.data + begin), end - begin};
}

void Index::Confirm(const Mode& mode, const LookupKey& key, std::vector<uint32_t>* ordinals) const {
  // Candidates are scattered over the texts, so each costs two dependent memory misses (its
  // offset, then its text) unless both are fetched well ahead.
  constexpr size_t kTextAhead = 16, kOffsetAhead = 32;
  std::vector<uint32_t>& o = *ordinals;
  size_t kept = 0;
  for (size_t i = 0; i < o.size(); ++i) {
    if (i + kOffsetAhead < o.size()) {
      __builtin_prefetch(mode.textOffsets + size_t{o[i + kOffsetAhead]} * 8);
    }
    if (i + kTextAhead < o.size()) {
      const unsigned char* ahead =
          mode.text.data + LoadU64(mode.textOffsets + size_t{o[i + kTextAhead]} * 8);
      for (int line = 0; line < 4; ++line) __builtin_prefetch(ahead + 64 * line);
    }
    std::string_view text = TextOf(mode, o[i]);
    bool match =
        key.anchored ? SomeSegmentStartsWith(text, key.text) : ContainsAligned(text, key.text);
    if (match) o[kept++] = o[i];
  }
  o.resize(kept);
}

}  // namespace fulltext
