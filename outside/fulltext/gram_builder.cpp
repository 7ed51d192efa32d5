// Gram extraction and posting list construction by counting sort: one pass assigns each
// distinct gram an id and lists the distinct ids of every record, a second scatters the
// record ordinals into per-gram runs (ascending because records are visited in order).
#include "outside/fulltext/gram_builder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>

#include "outside/fulltext/full_width.h"
#include "outside/fulltext/index_format.h"
#include "outside/fulltext/posting_list.h"

namespace fulltext {
namespace {

// Gram key -> dense id, open addressing. Key 0 marks a free slot; no gram key is 0 because
// every character code is at least 0x8140.
class GramIds {
 public:
  GramIds() { Rehash(1u << 16); }

  uint32_t FindOrAdd(uint64_t key) {
    size_t slot = Slot(key);
    while (true) {
      if (slots_[slot].key == key) return slots_[slot].id;
      if (slots_[slot].key == 0) break;
      slot = (slot + 1) & mask_;
    }
    uint32_t id = static_cast<uint32_t>(keys_.size());
    slots_[slot] = {key, id};
    keys_.push_back(key);
    if (keys_.size() * 2 > slots_.size()) Rehash(slots_.size() * 2);
    return id;
  }

  const std::vector<uint64_t>& keys() const { return keys_; }

 private:
  struct Entry {
    uint64_t key;
    uint32_t id;
  };

  size_t Slot(uint64_t key) const { return (key * 0x9E3779B97F4A7C15ull) >> shift_; }

  void Rehash(size_t size) {
    slots_.assign(size, Entry{0, 0});
    mask_ = size - 1;
    shift_ = 64 - std::countr_zero(size);
    for (uint32_t id = 0; id < keys_.size(); ++id) {
      size_t slot = Slot(keys_[id]);
      while (slots_[slot].key != 0) slot = (slot + 1) & mask_;
      slots_[slot] = {keys_[id], id};
    }
  }

  std::vector<Entry> slots_;
  std::vector<uint64_t> keys_;
  size_t mask_ = 0;
  int shift_ = 64;
};

// The distinct grams of every record: ids of each record's grams, records in order.
struct RecordGrams {
  GramIds ids;
  std::vector<uint32_t> counts;     // records holding each gram
  std::vector<uint32_t> perRecord;  // distinct gram ids, record after record
  std::vector<uint32_t> gramsOf;    // number of distinct grams of each record
};

// Adds the distinct grams of record `ordinal`, whose text is [text, text + size), to *grams.
// (*lastSeen)[id] is the last record that counted gram id, so a gram repeated in a record
// counts once.
void CollectRecord(const char* text, size_t size, uint32_t ordinal, uint32_t gramLength,
                   RecordGrams* grams, std::vector<uint32_t>* lastSeen) {
  uint64_t window = 0;
  uint32_t filled = 0;  // characters of the current segment in the window
  const uint64_t keep = gramLength == 3 ? 0xFFFFFFFFFFFFull : gramLength == 2 ? 0xFFFFFFFF : 0xFFFF;
  size_t before = grams->perRecord.size();
  for (size_t at = 0; at < size; at += 2) {
    uint16_t c = CharacterAt(text, at);
    if (c == 0) {
      filled = 0;
      window = 0;
      continue;
    }
    window = ((window << 16) | c) & keep;
    if (++filled < gramLength) continue;
    uint32_t id = grams->ids.FindOrAdd(window);
    if (id == lastSeen->size()) {
      lastSeen->push_back(UINT32_MAX);
      grams->counts.push_back(0);
    }
    if ((*lastSeen)[id] == ordinal) continue;
    (*lastSeen)[id] = ordinal;
    ++grams->counts[id];
    grams->perRecord.push_back(id);
  }
  grams->gramsOf.push_back(static_cast<uint32_t>(grams->perRecord.size() - before));
}

// Ordinals of all grams, gram after gram; starts[id] is where gram id's run begins.
std::vector<uint32_t> ScatterOrdinals(const RecordGrams& grams, std::vector<uint64_t>* starts) {
  starts->assign(grams.counts.size() + 1, 0);
  for (size_t id = 0; id < grams.counts.size(); ++id) {
    (*starts)[id + 1] = (*starts)[id] + grams.counts[id];
  }
  std::vector<uint32_t> ordinals(grams.perRecord.size());
  std::vector<uint64_t> next(starts->begin(), starts->end() - 1);
  size_t at = 0;
  for (uint32_t ordinal = 0; ordinal < grams.gramsOf.size(); ++ordinal) {
    for (uint32_t i = 0; i < grams.gramsOf[ordinal]; ++i) {
      ordinals[next[grams.perRecord[at++]]++] = ordinal;
    }
  }
  return ordinals;
}

void AppendKey(uint64_t key, uint32_t width, std::string* out) {
  char bytes[8];
  std::memcpy(bytes, &key, 8);
  out->append(bytes, width);
}

void AppendU32(uint32_t value, std::string* out) {
  char bytes[4];
  std::memcpy(bytes, &value, 4);
  out->append(bytes, 4);
}

}  // namespace

bool BuildGramSections(const std::string& text, const std::vector<uint64_t>& offsets,
                       uint32_t gramLength, GramSections* out, std::string* error) {
  uint32_t recordCount = static_cast<uint32_t>(offsets.size() - 1);
  RecordGrams grams;
  grams.gramsOf.reserve(recordCount);
  std::vector<uint32_t> lastSeen;
  for (uint32_t o = 0; o < recordCount; ++o) {
    CollectRecord(text.data() + offsets[o], offsets[o + 1] - offsets[o], o, gramLength, &grams,
                  &lastSeen);
  }
  lastSeen = {};
  std::vector<uint64_t> starts;
  std::vector<uint32_t> ordinals = ScatterOrdinals(grams, &starts);
  grams.perRecord = {};

  const std::vector<uint64_t>& keys = grams.ids.keys();
  std::vector<uint32_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });

  uint32_t width = format::KeyWidth(gramLength);
  out->table.clear();
  out->postings.clear();
  out->table.reserve(keys.size() * (width + 4) + 4);
  out->postings.reserve(ordinals.size() + keys.size() * 2);
  for (uint32_t id : order) AppendKey(keys[id], width, &out->table);
  for (uint32_t id : order) {
    AppendU32(static_cast<uint32_t>(out->postings.size()), &out->table);
    AppendPostingList(ordinals.data() + starts[id], grams.counts[id], recordCount, &out->postings);
    if (out->postings.size() > UINT32_MAX) {
      *error = "the postings of " + std::to_string(gramLength) +
               "-character grams exceed 4 GiB in one mode";
      return false;
    }
  }
  AppendU32(static_cast<uint32_t>(out->postings.size()), &out->table);
  return true;
}

}  // namespace fulltext
