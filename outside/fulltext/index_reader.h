// A full-text index file seen through its bytes (usually a read-only mapping): Open checks the
// whole structure and the checksum once, after which lookups check only what the format leaves
// to them (each posting list as it is decoded). The bytes are not owned and must outlive the
// Index. Thread-safe: an opened Index is immutable, and any number of threads may look up at
// once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "outside/fulltext/lookup_key.h"
#include "outside/fulltext/lookup_status.h"
#include "outside/fulltext/posting_list.h"

namespace fulltext {

class Index {
 public:
  // Checks [data, data + size) and prepares lookups in it. Returns kCorruptIndex when the
  // header, the section table, the checksum or the record, text and gram tables are not as
  // index_format.h describes; the Index is then unusable.
  Status Open(const unsigned char* data, size_t size);

  uint32_t modeCount() const { return static_cast<uint32_t>(modes_.size()); }
  uint32_t recordCount() const { return recordCount_; }

  // Stores in *hits the ascending record numbers of the records in which `keyBytes` occurs
  // under `mode`. Returns kEmptyKey / kBadKey for a key ParseKey rejects, kNoSuchMode,
  // kCorruptIndex when a posting list turns out malformed (*hits unspecified), else kOk.
  Status Find(int mode, std::string_view keyBytes, std::vector<int32_t>* hits) const;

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
    Span postings;
  };
  struct Mode {
    const unsigned char* textOffsets = nullptr;
    Span text;
    GramTable grams[3];
  };

  Status ReadSections(const unsigned char* data, size_t size);
  bool OpenMode(uint32_t mode, const Span* sections);
  static bool OpenGramTable(Span table, Span postings, uint32_t keyWidth, GramTable* out);
  bool CheckRecordNumbers() const;
  bool CheckTextOffsets(const Mode& mode) const;

  // The posting list of `gram` in `table`: *found false when the gram does not occur. Returns
  // false when the list is malformed.
  bool FindGram(const GramTable& table, uint64_t gram, PostingList* list, bool* found) const;
  Status Candidates(const Mode& mode, const LookupKey& key, std::vector<uint32_t>* ordinals,
                    bool* exact) const;
  void Confirm(const Mode& mode, const LookupKey& key, std::vector<uint32_t>* ordinals) const;
  std::string_view TextOf(const Mode& mode, uint32_t ordinal) const;

  const unsigned char* recordNumbers_ = nullptr;
  uint32_t recordCount_ = 0;
  std::vector<Mode> modes_;
};

}  // namespace fulltext
