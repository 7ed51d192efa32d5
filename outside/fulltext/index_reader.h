// A full-text index file seen through its bytes (usually a read-only mapping). Open checks the
// header, the section table and the trailer, which costs the same whatever the file's size;
// a lookup has every chunk whose bytes decide its answer checked against its checksum the first
// time any lookup reads it (a search of a gram table reads its probes unchecked and checks the
// two keys it ends between), and checks the structure it relies on as it goes, so that a
// damaged file makes a lookup fail or answer as the intact file would, never read outside it. The
// bytes are not owned and must outlive the Index. Thread-safe: an opened Index may be used by any
// number of threads at once.
//
// Keys of one to three characters are answered exactly by the record list of their gram. A
// longer key is found through the position lists of its 3-grams: the places of the rarest one
// give the candidate starts, and each further step keeps the candidates at which another
// 3-gram occurs at its offset in the key, until the 3-grams used match every character of the
// key, which is then exact; the 3-grams are taken from the cheapest set that completes the
// key, rarest first. Only when that would cost more than reading the text at every candidate
// (a read from a random place each) does the lookup compare the key with the text instead,
// after a cheap filter through a short list when there is one. An anchored key ("∈...") must
// start a segment, which the text shows one character before the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "outside/fulltext/chunk_checksums.h"
#include "outside/fulltext/lookup_key.h"
#include "outside/fulltext/lookup_status.h"
#include "outside/fulltext/position_list.h"
#include "outside/fulltext/posting_list.h"

namespace fulltext {

class Coverage;

// What a lookup weighs when it chooses between filtering candidates through a position list
// and comparing them with the text: nanoseconds per position of a list decoded and merged
// with the candidates, per candidate so merged, and per candidate compared with the text (a
// read from a random place of the text, the slowest).
struct LookupCosts {
  double decodePerPosition = 2.5;
  double filterPerCandidate = 2.0;
  double comparePerCandidate = 40.0;
};

// The buffers of a lookup, kept by a caller that looks up again and again so that they keep
// their memory from one lookup to the next.
struct LookupScratch {
  Places places;
  Ordinals ordinals;
};

class Index {
 public:
  // Checks the header, the section table and the trailer of [data, data + size) and prepares
  // lookups in it. Returns kCorruptIndex when they are not as index_format.h describes; the
  // Index is then unusable.
  Status Open(const unsigned char* data, size_t size);

  uint32_t modeCount() const { return static_cast<uint32_t>(modes_.size()); }
  uint32_t recordCount() const { return recordCount_; }

  // Stores in *hits the ascending record numbers of the records in which `keyBytes` occurs
  // under `mode`. Returns kEmptyKey / kBadKey for a key ParseKey rejects, kNoSuchMode,
  // kCorruptIndex when what the lookup reads is damaged or malformed (*hits unspecified),
  // else kOk.
  Status Find(int mode, std::string_view keyBytes, std::vector<int32_t>* hits) const;
  Status Find(int mode, std::string_view keyBytes, std::vector<int32_t>* hits,
              LookupScratch* scratch) const;

  // Checks every chunk of the file against its checksum: what lookups check piece by piece.
  Status VerifyAll() const;

  // Replaces the weights of the choice between the steps of a long key's lookup (tests use
  // extreme weights to force either step).
  void SetCosts(const LookupCosts& costs) { costs_ = costs; }

 private:
  struct Span {
    const unsigned char* data = nullptr;
    uint64_t size = 0;
  };
  struct GramTable {
    const unsigned char* keys = nullptr;
    const unsigned char* offsets = nullptr;
    uint32_t count = 0;
    uint32_t keyWidth = 4;
    Span lists;
  };
  struct Mode {
    const unsigned char* starts = nullptr;
    Span text;
    uint64_t characters = 0;
    GramTable grams[3];
    const unsigned char* positionOffsets = nullptr;
    Span positionLists;
  };
  // A 3-gram of a long key; its offset in the key is its index among the key's 3-grams.
  struct KeyGram {
    PositionList list;
  };

  Status ReadSections(const unsigned char* data, size_t size);
  bool OpenMode(uint32_t mode, const Span* sections);

  // The entry of `gram` in `table`: *found false when the gram does not occur. Returns false
  // when what it reads is damaged.
  bool FindGram(const GramTable& table, uint64_t gram, uint32_t* entry, bool* found) const;
  bool OpenRecordList(const GramTable& table, uint32_t entry, PostingList* list) const;
  bool OpenPositionList(const Mode& mode, uint32_t entry, PositionList* list) const;

  Status ShortKey(const Mode& mode, const LookupKey& key, Ordinals* ordinals) const;
  // Stores in *starts the places at which the key starts.
  Status LongKey(const Mode& mode, const LookupKey& key, Places* starts) const;
  // Looks up the key's 3-grams; *absent when one does not occur.
  Status KeyGrams(const Mode& mode, const LookupKey& key, std::vector<KeyGram>* grams,
                  bool* absent) const;
  // The least cost (*cost) of filtering `candidates` through 3-grams that match every
  // character `coverage` lacks, and the rarest of the 3-grams that do it so.
  uint32_t CheapestCompletion(const std::vector<KeyGram>& grams, const Coverage& coverage,
                              double candidates, double* cost) const;
  double FilterCost(double candidates, const PositionList& list) const;
  double CompareCost(double candidates) const;
  // Keeps the candidate starts at which the text holds the key (and, for an anchored key,
  // a segment begins).
  bool CompareWithText(const Mode& mode, const LookupKey& key, bool keyCovered,
                       Places* starts) const;
  // The distinct records (ordinals) of the ascending places `starts`.
  void RecordsOf(const Places& starts, std::vector<int32_t>* hits) const;
  // Keeps the candidate records that have a segment starting with the key.
  bool ConfirmAnchored(const Mode& mode, const LookupKey& key, Ordinals* ordinals) const;
  // Stores in *hits the record numbers of the `count` ascending ordinals, which may be the
  // contents of *hits itself. Returns false when they do not ascend strictly.
  bool RecordNumbers(const uint32_t* ordinals, size_t count, std::vector<int32_t>* hits) const;

  const unsigned char* data_ = nullptr;
  uint64_t checksumsAt_ = 0;
  const unsigned char* recordNumbers_ = nullptr;  // none when they are consecutive
  bool consecutive_ = false;
  int32_t firstRecord_ = 0;
  uint32_t recordCount_ = 0;
  std::vector<Mode> modes_;
  ChunkVerifier verifier_;
  LookupCosts costs_;
};

}  // namespace fulltext
