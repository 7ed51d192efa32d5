// Scrambling the content entries with Kxcom.
#include "tools/mkdataset/content_table.h"

#include <cstdint>

#include "outside/kxcom/kxcom_core.h"

namespace mkdataset {

ContentTableWriter::ContentTableWriter(const std::string& directory, const std::string& name,
                                       std::string_view contentKey)
    : datPath_(directory + "/" + name + ".dat"),
      key_(contentKey),
      table_(directory + "/" + name + ".tbl"),
      data_(datPath_) {}

void ContentTableWriter::Add(std::string_view html) {
  uint64_t position = data_.size();
  if (position + html.size() > INT32_MAX) {
    throw BuildError("cannot write " + datPath_ + ": the content exceeds 2 GiB");
  }
  scrambled_.resize(html.size());
  kxcom::Scramble(reinterpret_cast<const unsigned char*>(html.data()), html.size(), key_,
                  reinterpret_cast<unsigned char*>(scrambled_.data()));
  table_.AppendInt32(static_cast<int32_t>(position));
  table_.AppendInt32(static_cast<int32_t>(html.size()));
  data_.Append(scrambled_);
}

void ContentTableWriter::Commit() {
  table_.Commit();
  data_.Commit();
}

}  // namespace mkdataset
