// FullTextEngine, the COM object behind IFullTextEngine (bindings/full_text_engine.h), served by
// libFullTextEngine.so. An instance keeps every index it opened (shared through the process's
// index cache) until it is released, so a request's lookups reuse the mappings; the buffers of
// finished lookups are kept process-wide for the next ones. Apartment model: one thread at a
// time per instance; any number of instances in any threads.
//
// FindWord's outcomes:
//   S_OK, *hitCount >= 0  the hits, ascending record numbers without duplicates, were written
//                         to workDirectory + poolName as i32 little-endian values (an empty
//                         file for none)
//   S_OK, *hitCount < 0   the lookup failed and no pool was written; the status, checked in
//                         this order (lookup_status.h):
//                           -3 kBadIndexName   empty or not only ASCII letters, digits, "_"
//                           -6 kEmptyKey       no character, or the anchor "∈" alone
//                           -5 kBadKey         not all valid double-byte Shift-JIS codes
//                           -1 kMissingIndex   dataDirectory + indexName + ".fti" cannot be
//                                              opened
//                           -2 kCorruptIndex   the file fails its checks: its header, section
//                                              table and trailer when it is opened, each chunk
//                                              whose bytes decide a lookup's answer (and what
//                                              the lookup relies on in it) when a lookup first
//                                              reads it
//                           -4 kNoSuchMode     mode below 1 or above the index's mode count
//   E_INVALIDARG          poolName is not a bare file name (empty, ".", "..", or holding "\",
//                         "/" or ":" outside a double-byte character); *hitCount = -7
//   0x8007xxxx            the pool could not be created or written: the host's error number
//                         as a Win32 HRESULT (E_FAIL without one); *hitCount = -7
//                         (kPoolNotWritten)
//   E_OUTOFMEMORY, E_UNEXPECTED  memory ran out / an unexpected fault; *hitCount = -7
//   E_POINTER             a null argument; *hitCount = -7 unless hitCount is the null one
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bindings/full_text_engine.h"
#include "outside/fulltext/index_cache.h"
#include "outside/fulltext/lookup_status.h"
#include "platform/com/object.h"

namespace fulltext {

// The buffers of one lookup: the hits and the lookup's scratch, kept from one lookup to the
// next for the memory they have touched.
struct LookupBuffers {
  std::vector<int32_t> hits;
  LookupScratch scratch;
};

class FullTextEngine final : public com::UnknownObject<FullTextEngine, IFullTextEngine> {
 public:
  FullTextEngine() = default;
  FullTextEngine(const FullTextEngine&) = delete;
  FullTextEngine& operator=(const FullTextEngine&) = delete;

  static bool Answers(REFIID riid) { return riid == IID_IFullTextEngine; }

  HRESULT FindWord(char* dataDirectory, char* indexName, char* workDirectory, char* poolName,
                   char* key, SHORT mode, LONG* hitCount) override;

 private:
  friend class com::UnknownObject<FullTextEngine, IFullTextEngine>;  // deletes it
  ~FullTextEngine() = default;
  // Finds the hits into *hits; returns kOk or the failing status.
  Status Lookup(const char* dataDirectory, const char* indexName, const char* key, SHORT mode,
                LookupBuffers* buffers);

  std::map<std::string, std::shared_ptr<const OpenIndex>> indexes_;  // by Shift-JIS path
};

// True for a name of one or more ASCII letters, digits and "_".
bool IsIndexName(std::string_view name);
// True for a file name without a directory part (see FindWord's E_INVALIDARG).
bool IsBareFileName(std::string_view name);

}  // namespace fulltext
