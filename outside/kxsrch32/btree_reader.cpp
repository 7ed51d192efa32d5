// Searches of KXSRCH32 index files: one descent from the root to a leaf, then a walk along
// the chain of leaves while the keys match. The depth is bounded by the header's height and
// the walk by its number of leaves, so a damaged file cannot make a search loop.
#include "outside/kxsrch32/btree_reader.h"

#include <utility>

#include "outside/kxsrch32/tree_page.h"

namespace kxsrch32 {
namespace {

bool Matches(std::string_view entryKey, std::string_view key, Match match) {
  return match == Match::kExact ? entryKey == key : entryKey.starts_with(key);
}

}  // namespace

Status BTreeIndex::Open(std::string_view ansiPath, std::unique_ptr<BTreeIndex>* index) {
  if (ansiPath.empty()) return kNoIndexFile;
  win32::MappedFile file = win32::MappedFile::OpenA(ansiPath);
  if (!file.IsMapped()) return kNoIndexFile;
  Header header;
  if (!DecodeHeader(file.data(), file.size(), &header)) return kNotAnIndex;
  index->reset(new BTreeIndex(std::move(file), header));
  return kOk;
}

bool BTreeIndex::Descend(std::string_view key, uint32_t* leaf) const {
  // Child c_i of an interior page holds the keys from separator s_i on, so the first key
  // >= `key` lies under the last child whose separator is < `key`, or in the leaves after it.
  uint32_t number = header_.rootPage;
  TreePage page;
  for (uint32_t level = header_.height - 1; level > 0; --level) {
    if (!page.Load(file_.data(), header_, number, kInteriorKind, level)) return false;
    size_t below = page.LowerBound(key);
    number = below == 0 ? page.link() : page.Value(below - 1);
  }
  *leaf = number;
  return true;
}

Status BTreeIndex::Search(std::string_view key, Match match, uint32_t maxHits,
                          std::vector<int32_t>* records) const {
  if (header_.keyCount == 0 || maxHits == 0) return kOk;
  uint32_t number = 0;
  TreePage page;
  if (!Descend(key, &number) || !page.Load(file_.data(), header_, number, kLeafKind, 0)) {
    return kCorruptPage;
  }
  uint32_t hits = 0;
  uint32_t leavesSeen = 1;
  for (size_t i = page.LowerBound(key);; i = 0) {
    for (; i < page.count(); ++i) {
      if (!Matches(page.Key(i), key, match)) return kOk;
      records->push_back(static_cast<int32_t>(page.Value(i)));
      if (++hits == maxHits) return kOk;
    }
    uint32_t next = page.link();
    if (next == 0) return kOk;
    std::string_view lastKey = page.Key(page.count() - 1);
    if (++leavesSeen > header_.levelPages[0] ||
        !page.Load(file_.data(), header_, next, kLeafKind, 0) || page.Key(0) < lastKey) {
      return kCorruptPage;
    }
  }
}

}  // namespace kxsrch32
