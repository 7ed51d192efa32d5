// Opening an index (header, section table and trailer) and looking keys up in it: exact
// answers from one record list for keys of up to three characters, position lists and the
// text for longer ones. Every read goes through the chunk verifier first.
#include "outside/fulltext/index_reader.h"

#include <algorithm>
#include <cmath>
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

// Entries of a u32 array of the file read in mostly ascending order, each chunk checked when
// the reads first reach it. Entries never straddle chunks: arrays start at multiples of 8.
class CheckedArray {
 public:
  CheckedArray(const unsigned char* file, const unsigned char* base, uint64_t count,
               const ChunkVerifier& verifier)
      : file_(file), base_(base), count_(count), verifier_(verifier) {}

  bool Get(uint64_t i, uint32_t* value) {
    if (i >= count_) return false;
    const unsigned char* p = base_ + 4 * i;
    if (p < checkedBegin_ || p >= checkedEnd_) {
      uint64_t chunk = static_cast<uint64_t>(p - file_) >> format::kChunkShift;
      const unsigned char* begin = std::max(base_, file_ + (chunk << format::kChunkShift));
      const unsigned char* end =
          std::min(base_ + 4 * count_, file_ + ((chunk + 1) << format::kChunkShift));
      if (!verifier_.Covers(begin, static_cast<uint64_t>(end - begin))) return false;
      checkedBegin_ = begin;
      checkedEnd_ = end;
    }
    *value = LoadU32(p);
    return true;
  }

 private:
  const unsigned char* file_;
  const unsigned char* base_;
  uint64_t count_;
  const ChunkVerifier& verifier_;
  const unsigned char* checkedBegin_ = nullptr;
  const unsigned char* checkedEnd_ = nullptr;
};

// Entries of a u32 array whose chunks were all checked beforehand.
class RawArray {
 public:
  RawArray(const unsigned char* base, uint64_t count) : base_(base), count_(count) {}
  bool Get(uint64_t i, uint32_t* value) const {
    if (i >= count_) return false;
    *value = LoadU32(base_ + 4 * i);
    return true;
  }

 private:
  const unsigned char* base_;
  uint64_t count_;
};

// Stores in out[i] the record number of ordinals[i] (which may be out[i] itself); the numbers
// must ascend strictly.
template <class Array>
bool MapToNumbers(const uint32_t* ordinals, size_t count, Array& numbers, int32_t* out) {
  int64_t previous = INT64_MIN;
  bool ascending = true;
  for (size_t i = 0; i < count; ++i) {
    uint32_t number = 0;
    if (!numbers.Get(ordinals[i], &number)) return false;
    int32_t record = static_cast<int32_t>(number);
    ascending &= record > previous;
    out[i] = record;
    previous = record;
  }
  return ascending;
}

// Hits this dense touch every chunk of the arrays they read, which are then checked whole.
bool IsDense(size_t hits, uint64_t entries) {
  return hits * 16 >= entries;
}

}  // namespace

// Which characters of a long key the 3-grams used so far have matched.
class Coverage {
 public:
  explicit Coverage(size_t length) : covered_(length, false), uncovered_(length) {}
  // True when the 3-gram at `offset` would match a character not yet matched.
  bool Adds(uint32_t offset) const {
    return !covered_[offset] || !covered_[offset + 1] || !covered_[offset + 2];
  }
  bool Has(uint32_t character) const { return covered_[character]; }
  size_t length() const { return covered_.size(); }
  void Add(uint32_t offset) {
    for (uint32_t i = offset; i < offset + format::kMaxGramLength; ++i) {
      if (!covered_[i]) --uncovered_;
      covered_[i] = true;
    }
  }
  bool Complete() const { return uncovered_ == 0; }

 private:
  std::vector<bool> covered_;
  size_t uncovered_;
};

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
  checksumsAt_ = LoadU64(data + kChecksumsAtAt);
  if (modeCount < 1 || modeCount > kMaxModes || recordCount_ > INT32_MAX ||
      LoadU32(data + kSectionCountAt) != SectionCount(modeCount) ||
      LoadU64(data + kFileSizeAt) != size || checksumsAt_ % 8 != 0 || checksumsAt_ > size ||
      FileSize(checksumsAt_) != size) {
    return kCorruptIndex;
  }
  uint64_t tableEnd = kHeaderSize + uint64_t{kSectionEntrySize} * SectionCount(modeCount);
  if (tableEnd > checksumsAt_) return kCorruptIndex;
  const unsigned char* pageSums = data + checksumsAt_ + 4 * ChunkCount(checksumsAt_);
  uint32_t trailer = Crc32c(pageSums, 4 * PageCount(checksumsAt_), Crc32c(data, tableEnd));
  if (trailer != LoadU32(data + size - kTrailerSize)) return kCorruptIndex;
  std::vector<Span> sections(SectionCount(modeCount));
  uint64_t previousEnd = tableEnd;
  for (size_t i = 0; i < sections.size(); ++i) {
    uint64_t offset = LoadU64(data + kHeaderSize + i * kSectionEntrySize);
    uint64_t length = LoadU64(data + kHeaderSize + i * kSectionEntrySize + 8);
    if (offset % 8 != 0 || offset < previousEnd || offset > checksumsAt_ ||
        length > checksumsAt_ - offset) {
      return kCorruptIndex;
    }
    sections[i] = {data + offset, length};
    previousEnd = offset + length;
  }
  data_ = data;
  verifier_.Reset(data, checksumsAt_);
  uint32_t flags = LoadU32(data + kFlagsAt);
  consecutive_ = (flags & kConsecutiveRecords) != 0;
  firstRecord_ = static_cast<int32_t>(LoadU32(data + kFirstRecordAt));
  if ((flags & ~kConsecutiveRecords) != 0) return kCorruptIndex;
  if (consecutive_) {
    if (sections[0].size != 0 || int64_t{firstRecord_} + recordCount_ - 1 > INT32_MAX) {
      return kCorruptIndex;
    }
  } else if (sections[0].size != uint64_t{recordCount_} * 4) {
    return kCorruptIndex;
  }
  recordNumbers_ = sections[0].data;
  modes_.resize(modeCount);
  for (uint32_t m = 1; m <= modeCount; ++m) {
    if (!OpenMode(m, &sections[TextStartsSection(m)])) return kCorruptIndex;
  }
  return kOk;
}

bool Index::OpenMode(uint32_t m, const Span* sections) {
  Mode& mode = modes_[m - 1];
  if (sections[0].size != (uint64_t{recordCount_} + 1) * 4 || sections[1].size % 2 != 0 ||
      sections[1].size / 2 > format::kMaxCharacters) {
    return false;
  }
  mode.starts = sections[0].data;
  mode.text = sections[1];
  mode.characters = sections[1].size / 2;
  for (uint32_t length = 1; length <= format::kMaxGramLength; ++length) {
    Span table = sections[2 * length];
    uint32_t width = format::KeyWidth(length);
    if (table.size < 4 || (table.size - 4) % (width + 4) != 0) return false;
    uint64_t count = (table.size - 4) / (width + 4);
    if (count > UINT32_MAX) return false;
    GramTable& grams = mode.grams[length - 1];
    grams = {table.data, table.data + count * width, static_cast<uint32_t>(count), width,
             sections[2 * length + 1]};
  }
  if (sections[8].size != (uint64_t{mode.grams[2].count} + 1) * 8 ||
      sections[9].size < format::kPositionListPadding) {
    return false;
  }
  mode.positionOffsets = sections[8].data;
  mode.positionLists = sections[9];
  return true;
}

Status Index::VerifyAll() const {
  if (data_ == nullptr || modes_.empty()) return kCorruptIndex;
  for (uint64_t at = 0; at < checksumsAt_; at += format::kChunkSize) {
    if (!verifier_.Covers(data_ + at, std::min<uint64_t>(format::kChunkSize, checksumsAt_ - at))) {
      return kCorruptIndex;
    }
  }
  return kOk;
}

bool Index::FindGram(const GramTable& table, uint64_t gram, uint32_t* entry, bool* found) const {
  // The probes read keys unchecked (they lie inside the table, which lies inside the file):
  // checking the chunk of every probe would cost a checksum of a whole chunk for each key.
  // The answer rests on the two keys the search ends between, which are checked: when they
  // are intact and the first is below the gram and the second not, the gram's place in the
  // sorted table is between them whatever the probes read; a search misled by damage ends
  // elsewhere and is refused.
  uint32_t low = 0, high = table.count;
  while (low < high) {
    uint32_t middle = low + (high - low) / 2;
    if (LoadKey(table.keys, table.keyWidth, middle) < gram) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  const unsigned char* end = table.keys + size_t{low} * table.keyWidth;
  if (low > 0 && (!verifier_.Covers(end - table.keyWidth, table.keyWidth) ||
                  LoadKey(table.keys, table.keyWidth, low - 1) >= gram)) {
    return false;
  }
  *entry = low;
  *found = false;
  if (low == table.count) return true;
  if (!verifier_.Covers(end, table.keyWidth)) return false;
  uint64_t key = LoadKey(table.keys, table.keyWidth, low);
  if (key < gram) return false;
  *found = key == gram;
  return true;
}

bool Index::OpenRecordList(const GramTable& table, uint32_t entry, PostingList* list) const {
  const unsigned char* at = table.offsets + size_t{entry} * 4;
  if (!verifier_.Covers(at, 8)) return false;
  uint32_t begin = LoadU32(at), end = LoadU32(at + 4);
  if (begin >= end || end > table.lists.size) return false;
  const unsigned char* base = table.lists.data;
  return verifier_.Covers(base + begin, end - begin) &&
         list->Open(base + begin, base + end, recordCount_);
}

bool Index::OpenPositionList(const Mode& mode, uint32_t entry, PositionList* list) const {
  const unsigned char* at = mode.positionOffsets + size_t{entry} * 8;
  if (!verifier_.Covers(at, 16)) return false;
  uint64_t begin = LoadU64(at), end = LoadU64(at + 8);
  if (begin >= end || end > mode.positionLists.size - format::kPositionListPadding) return false;
  const unsigned char* base = mode.positionLists.data;
  return list->Open(base + begin, base + end, recordCount_, &verifier_);
}

Status Index::Find(int mode, std::string_view keyBytes, std::vector<int32_t>* hits) const {
  LookupScratch scratch;
  return Find(mode, keyBytes, hits, &scratch);
}

Status Index::Find(int mode, std::string_view keyBytes, std::vector<int32_t>* hits,
                   LookupScratch* scratch) const {
  LookupKey key;
  Status status = ParseKey(keyBytes, &key);
  if (status != kOk) return status;
  if (mode < 1 || static_cast<uint32_t>(mode) > modeCount()) return kNoSuchMode;
  const Mode& m = modes_[static_cast<size_t>(mode - 1)];
  size_t length = key.characters.size();
  bool shortKey =
      length < format::kMaxGramLength || (length == format::kMaxGramLength && !key.anchored);
  if (shortKey) {
    Ordinals& ordinals = scratch->ordinals;
    ordinals.clear();
    status = ShortKey(m, key, &ordinals);
    if (status != kOk) return status;
    return RecordNumbers(ordinals.data(), ordinals.size(), hits) ? kOk : kCorruptIndex;
  }
  status = LongKey(m, key, &scratch->places);
  if (status != kOk) return status;
  // The records of the places go into *hits as ordinals, which become record numbers there.
  RecordsOf(scratch->places, hits);
  const uint32_t* ordinals = reinterpret_cast<const uint32_t*>(hits->data());
  return RecordNumbers(ordinals, hits->size(), hits) ? kOk : kCorruptIndex;
}

Status Index::ShortKey(const Mode& mode, const LookupKey& key, Ordinals* ordinals) const {
  uint32_t length = static_cast<uint32_t>(key.characters.size());
  const GramTable& table = mode.grams[length - 1];
  uint32_t entry = 0;
  bool found = false;
  if (!FindGram(table, GramKey(key.characters.data(), length), &entry, &found)) {
    return kCorruptIndex;
  }
  if (!found) return kOk;
  PostingList list;
  if (!OpenRecordList(table, entry, &list) || !list.Decode(ordinals)) return kCorruptIndex;
  if (key.anchored && !ConfirmAnchored(mode, key, ordinals)) return kCorruptIndex;
  return kOk;
}

Status Index::KeyGrams(const Mode& mode, const LookupKey& key, std::vector<KeyGram>* grams,
                       bool* absent) const {
  *absent = false;
  uint32_t length = static_cast<uint32_t>(key.characters.size());
  for (uint32_t offset = 0; offset + format::kMaxGramLength <= length; ++offset) {
    uint32_t entry = 0;
    bool found = false;
    if (!FindGram(mode.grams[2], GramKey(key.characters.data() + offset, 3), &entry, &found)) {
      return kCorruptIndex;
    }
    if (!found) {
      *absent = true;
      return kOk;
    }
    KeyGram gram;
    if (!OpenPositionList(mode, entry, &gram.list)) return kCorruptIndex;
    grams->push_back(gram);
  }
  return kOk;
}

Status Index::LongKey(const Mode& mode, const LookupKey& key, Places* places) const {
  places->clear();
  std::vector<KeyGram> grams;
  bool absent = false;
  Status status = KeyGrams(mode, key, &grams, &absent);
  if (status != kOk || absent) return status;
  uint32_t rarest = 0;
  for (uint32_t i = 1; i < grams.size(); ++i) {
    if (grams[i].list.count() < grams[rarest].list.count()) rarest = i;
  }
  Coverage coverage(key.characters.size());
  std::vector<bool> applied(grams.size(), false);
  Places& starts = *places;
  if (!grams[rarest].list.DecodeShifted(rarest, &starts)) return kCorruptIndex;
  coverage.Add(rarest);
  applied[rarest] = true;
  bool compared = false;
  while (!coverage.Complete() && !starts.empty()) {
    double candidates = static_cast<double>(starts.size());
    double completion = 0, compare = CompareCost(candidates);
    uint32_t next = CheapestCompletion(grams, coverage, candidates, &completion);
    if (compare < completion) {
      // Filtering through a short list first often leaves few candidates: worth a try when
      // it costs little beside comparing them all.
      uint32_t probe = UINT32_MAX;
      for (uint32_t i = 0; i < grams.size(); ++i) {
        if (!applied[i] &&
            (probe == UINT32_MAX || grams[i].list.count() < grams[probe].list.count())) {
          probe = i;
        }
      }
      if (probe == UINT32_MAX || FilterCost(candidates, grams[probe].list) > compare / 2) {
        if (!CompareWithText(mode, key, false, &starts)) return kCorruptIndex;
        compared = true;
        break;
      }
      next = probe;
    }
    if (!grams[next].list.Filter(next, &starts)) return kCorruptIndex;
    coverage.Add(next);
    applied[next] = true;
  }
  if (!compared && key.anchored && !CompareWithText(mode, key, true, &starts)) {
    return kCorruptIndex;
  }
  return kOk;
}

double Index::FilterCost(double candidates, const PositionList& list) const {
  double blocks = std::min(candidates, static_cast<double>(list.BlockCount()));
  return blocks * format::kBlockSize * costs_.decodePerPosition +
         candidates * costs_.filterPerCandidate;
}

double Index::CompareCost(double candidates) const {
  return candidates * costs_.comparePerCandidate;
}

uint32_t Index::CheapestCompletion(const std::vector<KeyGram>& grams, const Coverage& coverage,
                                   double candidates, double* cost) const {
  // best[x]: the least cost at which every character before x is matched, by the 3-grams
  // that `from[x]` chains back through.
  const uint32_t length = static_cast<uint32_t>(coverage.length());
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<double> best(length + 1, HUGE_VAL);
  std::vector<uint32_t> from(length + 1, kNone), chosen(length + 1, kNone);
  best[0] = 0;
  for (uint32_t x = 0; x < length; ++x) {
    if (best[x] == HUGE_VAL) continue;
    if (coverage.Has(x)) {
      if (best[x] < best[x + 1]) {
        best[x + 1] = best[x];
        from[x + 1] = x;
        chosen[x + 1] = kNone;
      }
      continue;
    }
    // A 3-gram that matches character x, and with it every character up to its end.
    for (uint32_t i = x >= 2 ? x - 2 : 0; i <= x && i < grams.size(); ++i) {
      uint32_t to = std::min(i + format::kMaxGramLength, length);
      double total = best[x] + FilterCost(candidates, grams[i].list);
      if (total < best[to]) {
        best[to] = total;
        from[to] = x;
        chosen[to] = i;
      }
    }
  }
  *cost = best[length];
  // The rarest 3-gram of the cheapest completion goes first: it leaves the fewest candidates.
  uint32_t next = kNone;
  for (uint32_t x = length; x > 0; x = from[x]) {
    uint32_t i = chosen[x];
    if (i != kNone && (next == kNone || grams[i].list.count() < grams[next].list.count())) {
      next = i;
    }
  }
  return next;
}

bool Index::CompareWithText(const Mode& mode, const LookupKey& key, bool keyCovered,
                            Places* starts) const {
  // The candidates lie scattered over the text: fetch each one's record start, and with it its
  // bytes, well ahead.
  constexpr size_t kStartAhead = 16, kTextAhead = 8;
  Places& s = *starts;
  const unsigned char* text = mode.text.data;
  const uint64_t length = key.characters.size();
  const uint64_t recordStarts = uint64_t{recordCount_} + 1;
  size_t kept = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i + kStartAhead < s.size()) {
      uint64_t ahead = OrdinalOf(s[i + kStartAhead]);
      if (ahead < recordCount_) __builtin_prefetch(mode.starts + 4 * ahead);
    }
    if (i + kTextAhead < s.size()) {
      uint64_t ahead = OrdinalOf(s[i + kTextAhead]);
      if (ahead < recordCount_) {
        __builtin_prefetch(text + 2 * (uint64_t{LoadU32(mode.starts + 4 * ahead)} +
                                       CharacterOf(s[i + kTextAhead])));
      }
    }
    uint64_t o = OrdinalOf(s[i]), character = CharacterOf(s[i]);
    if (o + 1 >= recordStarts || !verifier_.Covers(mode.starts + 4 * o, 8)) return false;
    uint64_t begin = LoadU32(mode.starts + 4 * o), end = LoadU32(mode.starts + 4 * o + 4);
    if (begin > end || end > mode.characters) return false;
    if (character + length > end - begin) continue;
    uint64_t start = begin + character;
    uint64_t from = key.anchored && character > 0 ? start - 1 : start;
    uint64_t to = keyCovered ? start : start + length;
    if (!verifier_.Covers(text + 2 * from, 2 * (to - from))) return false;
    bool match = keyCovered || std::memcmp(text + 2 * start, key.text.data(), 2 * length) == 0;
    if (key.anchored && character > 0) {
      match = match && text[2 * from] == 0 && text[2 * from + 1] == 0;
    }
    if (match) s[kept++] = s[i];
  }
  s.resize(kept);
  return true;
}

void Index::RecordsOf(const Places& starts, std::vector<int32_t>* hits) const {
  hits->resize(starts.size());
  int32_t* out = hits->data();
  size_t count = 0;
  for (uint64_t place : starts) {
    // Below 2^31: a place's ordinal is checked against the record count when it is decoded.
    int32_t o = static_cast<int32_t>(OrdinalOf(place) & INT32_MAX);
    out[count] = o;
    count += count == 0 || out[count - 1] != o;
  }
  hits->resize(count);
}

bool Index::ConfirmAnchored(const Mode& mode, const LookupKey& key, Ordinals* ordinals) const {
  CheckedArray recordStarts(data_, mode.starts, uint64_t{recordCount_} + 1, verifier_);
  Ordinals& o = *ordinals;
  size_t kept = 0;
  for (size_t i = 0; i < o.size(); ++i) {
    uint32_t begin = 0, end = 0;
    if (!recordStarts.Get(o[i], &begin) || !recordStarts.Get(uint64_t{o[i]} + 1, &end) ||
        begin > end || end > mode.characters) {
      return false;
    }
    const unsigned char* text = mode.text.data + 2 * uint64_t{begin};
    uint64_t size = 2 * uint64_t{end - begin};
    if (!verifier_.Covers(text, size)) return false;
    if (SomeSegmentStartsWith({reinterpret_cast<const char*>(text), size}, key.text)) {
      o[kept++] = o[i];
    }
  }
  o.resize(kept);
  return true;
}

bool Index::RecordNumbers(const uint32_t* ordinals, size_t count,
                          std::vector<int32_t>* hits) const {
  if (ordinals != reinterpret_cast<const uint32_t*>(hits->data())) hits->resize(count);
  int32_t* out = hits->data();
  if (consecutive_) {
    if (count == 0) return true;
    // Strictly ascending and the last below the count: every ordinal is a record's. Two plain
    // passes, which the compiler turns into vector code.
    uint32_t descents = 0;
    for (size_t i = 1; i < count; ++i) descents |= ordinals[i] <= ordinals[i - 1];
    const bool valid = descents == 0 && ordinals[count - 1] < recordCount_;
    const uint32_t first = static_cast<uint32_t>(firstRecord_);
    for (size_t i = 0; i < count; ++i) {
      out[i] = static_cast<int32_t>(first + (ordinals[i] & INT32_MAX));
    }
    return valid;
  }
  if (IsDense(count, recordCount_)) {
    if (!verifier_.Covers(recordNumbers_, uint64_t{recordCount_} * 4)) return false;
    RawArray numbers(recordNumbers_, recordCount_);
    return MapToNumbers(ordinals, count, numbers, out);
  }
  CheckedArray numbers(data_, recordNumbers_, recordCount_, verifier_);
  return MapToNumbers(ordinals, count, numbers, out);
}

}  // namespace fulltext
