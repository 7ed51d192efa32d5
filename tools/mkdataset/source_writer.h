// Writes a Source as the JSON-lines text that the source reader reads back to the same
// Source: the title line first when the titles were given, then one line per record in
// source order, members in the documented order, empty optional members left out.
// Thread-safe; no state.
#pragma once

#include <functional>
#include <string>

#include "tools/mkdataset/output_file.h"
#include "tools/mkdataset/source.h"

namespace mkdataset {

// The line (UTF-8, without "\n") of one record.
std::string RecordLine(const Record& record);

// Appends the whole source to `out`, each line ending in "\n"; the lines are made
// concurrently. `progress` is called on this thread with the number of records written.
void WriteSourceLines(const Source& source, OutputFile& out,
                      const std::function<void(size_t)>& progress = nullptr);

}  // namespace mkdataset
