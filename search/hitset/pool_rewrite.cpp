// The two operations that rewrite a whole pool: SubSetBookAdp moves a per-book pool into the
// data set's numbering, ADPSort puts the hits of a second pool first. Both read a pool with
// one read and write their output with one write, SubSetBookAdp through a temporary file renamed
// into place, ADPSort over the pool it reorders; both raise their failures to the caller.
#include <limits>
#include <memory>

#include "bindings/outside_calls.h"
#include "common/automation_error.h"
#include "common/failure_text.h"
#include "common/vb_file.h"
#include "platform/win32/code_page.h"
#include "platform/win32/file_system.h"
#include "platform/win32/replacing_file.h"
#include "search/hitset/address_pool.h"
#include "search/search.h"

namespace mirvale {

// The source is read whole before anything is written, and the target is replaced only by a
// complete pool, so that a target naming the source (by any spelling) gets the shifted pool and
// a failure leaves both files as they were. An empty source has nothing to shift: it is copied
// whatever the book index says.
void Search::SubSetBookAdp(const std::u16string& workAfile, const std::u16string& workBfile,
                           SHORT bookindex) {
  std::vector<int32_t> records = ReadPool(workAfile);
  if (!records.empty()) {
    if (bookindex < 0 || bookindex >= static_cast<SHORT>(mBookTop.size())) {
      vb::Raise(vb::kSubscriptOutOfRange);
    }
    const int64_t top = mBookTop[bookindex];
    for (int32_t& record : records) {
      int64_t moved = record + top;
      if (moved > std::numeric_limits<int32_t>::max() ||
          moved < std::numeric_limits<int32_t>::min()) {
        vb::Raise(vb::kOverflow);
      }
      record = static_cast<int32_t>(moved);
    }
  }
  ReplacePool(workBfile, records);
}

namespace {

// The records of the pools at `first` and `second`, one after the other in one buffer, each
// read with one read; the buffer is not initialised before it is filled. *count receives how
// many records it holds.
std::unique_ptr<int32_t[]> ReadTwoPools(const std::u16string& first, const std::u16string& second,
                                        size_t* count) {
  vb::BinaryFile files[2] = {OpenPool(first), OpenPool(second)};
  size_t lengths[2];
  for (int k = 0; k < 2; ++k) {
    files[k].AdviseRandomAccess();
    lengths[k] = static_cast<size_t>(address_pool::RecordCount(files[k].Length()));
  }
  auto records = std::make_unique_for_overwrite<int32_t[]>(lengths[0] + lengths[1]);
  size_t n = 0;
  for (int k = 0; k < 2; ++k) n += ReadPoolWindow(files[k], 1, records.get() + n, lengths[k]);
  for (vb::BinaryFile& file : files) file.Close();
  *count = n;
  return records;
}

}  // namespace

// Both pools are measured as pools first, so that a file that is none is reported as such
// (error 321) rather than as the scratch file the pool library then does not write. A is
// written over in place once B and T are read: the same file, rewritten with one write, as a
// deleted and recreated A would be, without freeing the old file's blocks and taking new ones.
void Search::ADPSort(const std::u16string& workAfile, const std::u16string& workBfile) {
  PoolLength(workAfile);  // A must exist and be a pool
  if (PoolLength(workBfile) == 0) return;

  // Inside a search the scratch file is the request's own; a direct call has no request, so
  // its scratch file gets a unique name beside A and never outlives the call.
  const bool standalone = mWorkDir.empty() || mSortTmp.empty();
  const std::u16string scratch =
      standalone ? win32::TemporaryNameBeside(workAfile) : mWorkDir + mSortTmp;
  try {
    int32_t status =
        bindings::KxNotAddress(win32::ToCp932(workAfile).c_str(), win32::ToCp932(workBfile).c_str(),
                               win32::ToCp932(scratch).c_str());
    // A or B changed under the call into something that is no pool.
    if (status == address_pool::kMalformedPoolStatus) vb::Raise(vb::kBadFileFormat);
    if (PoolLength(scratch) == 0) {
      if (standalone) vb::Kill(scratch);
      return;  // every hit of A is in B: A keeps its order
    }
    size_t count = 0;
    std::unique_ptr<int32_t[]> sorted = ReadTwoPools(workBfile, scratch, &count);
    OverwritePool(workAfile, {sorted.get(), count});
    vb::Kill(scratch);
  } catch (...) {
    if (standalone) win32::DeleteFile(scratch);
    throw;
  }
}

HRESULT Search::SubSetBookAdp(BSTR* workAfile, BSTR* workBfile, SHORT* bookindex) {
  return vb::RunRaising(kSearchProgId, [&] {
    SubSetBookAdp(std::u16string(com::BstrView(*workAfile)),
                  std::u16string(com::BstrView(*workBfile)), *bookindex);
  });
}

HRESULT Search::ADPSort(BSTR* workAfile, BSTR* workBfile) {
  return vb::RunRaising(kSearchProgId, [&] {
    ADPSort(std::u16string(com::BstrView(*workAfile)), std::u16string(com::BstrView(*workBfile)));
  });
}

}  // namespace mirvale
