// The exports of the outside B-tree library KXSRCH32 and the two records that carry one
// search between its calls. The records are binary interface: little-endian, 32-bit members
// aligned to 4 bytes, at the offsets checked below. Strings are NUL-terminated Shift-JIS.
#pragma once

#include <cstddef>
#include <cstdint>

#define KXSRCH32_EXPORT extern "C" __attribute__((visibility("default")))

// The library's description of an open index. The caller passes it zeroed to kxbtopen and
// then, as the library left it, to kxbtsrch; the caller never reads it.
struct KXBTREE {
  int32_t idx_adr;
  int32_t adp_cnt;
  int32_t adp_adr[4];
  int32_t rec_cnt;
  int32_t rec_lng;
  int32_t seg_cnt;
  int32_t seg_lng;
  int32_t key_lng;
  int32_t idx_lay;
  int32_t lay_cnt[6];
};

// The search control block: cleared, then set by the caller before kxbtopen (method 1,
// Search 5, pos 1, upper 31, max 10000000); `Cnt` holds the hit count after kxbtsrch.
struct BTSEARCH {
  int32_t ifh;
  int32_t afh;
  int16_t method;
  int16_t Search;
  int16_t pos;
  int16_t reserved1;
  int32_t ptr;
  int32_t Cnt;
  int16_t not_;  // "not" in the published record type
  int16_t rev;
  int16_t upper;
  int16_t lower;
  int16_t sft;
  int16_t reserved2;
  int32_t max;
  int32_t min;
  int32_t off;
};

static_assert(sizeof(KXBTREE) == 72);
static_assert(offsetof(KXBTREE, adp_cnt) == 4 && offsetof(KXBTREE, adp_adr) == 8);
static_assert(offsetof(KXBTREE, rec_cnt) == 24 && offsetof(KXBTREE, rec_lng) == 28);
static_assert(offsetof(KXBTREE, seg_cnt) == 32 && offsetof(KXBTREE, seg_lng) == 36);
static_assert(offsetof(KXBTREE, key_lng) == 40 && offsetof(KXBTREE, idx_lay) == 44);
static_assert(offsetof(KXBTREE, lay_cnt) == 48);
static_assert(sizeof(BTSEARCH) == 48);
static_assert(offsetof(BTSEARCH, afh) == 4 && offsetof(BTSEARCH, method) == 8);
static_assert(offsetof(BTSEARCH, Search) == 10 && offsetof(BTSEARCH, pos) == 12);
static_assert(offsetof(BTSEARCH, ptr) == 16 && offsetof(BTSEARCH, Cnt) == 20);
static_assert(offsetof(BTSEARCH, not_) == 24 && offsetof(BTSEARCH, rev) == 26);
static_assert(offsetof(BTSEARCH, upper) == 28 && offsetof(BTSEARCH, lower) == 30);
static_assert(offsetof(BTSEARCH, sft) == 32 && offsetof(BTSEARCH, max) == 36);
static_assert(offsetof(BTSEARCH, min) == 40 && offsetof(BTSEARCH, off) == 44);

// Opens the index file `indexPath`; may fill either record for the later calls. Negative
// when the index cannot be opened, also for an empty path.
KXSRCH32_EXPORT int16_t kxbtopen(KXBTREE* tree, BTSEARCH* search, const char* indexPath);
// Looks `key` up under the control values of `search`, writes the record numbers of the
// matching entries as a new pool file at `poolPath` and their number into search->Cnt.
// Negative on failure.
KXSRCH32_EXPORT int16_t kxbtsrch(KXBTREE* tree, BTSEARCH* search, const char* key,
                                 const char* poolPath);
// Releases what kxbtopen acquired.
KXSRCH32_EXPORT int16_t kxbtclos(BTSEARCH* search);
