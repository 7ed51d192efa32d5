// Writes the whole data set that the servers read, under one directory: the book table, the
// list files, the full-text indexes, the B-trees of the drug lists and the scrambled content.
// Thread-safe for distinct directories; each call has no state beyond its arguments.
#pragma once

#include <string>
#include <string_view>

#include "tools/mkdataset/progress.h"
#include "tools/mkdataset/source.h"

namespace mkdataset {

// Writes the data set of `source` into the existing directory `hostDir` (which should be
// empty), scrambling the content with `contentKey`. Throws BuildError on the first failure,
// leaving what was written so far.
void WriteDataSet(const Source& source, const std::string& hostDir, std::string_view contentKey,
                  Progress& progress);

// Writes the data set of `source` into a temporary directory beside `outDir` and, once it is
// complete, puts it in place of `outDir` (an existing directory there is deleted). With
// `withSourceCopy`, also writes `source` as JSON lines to `outDir` + ".jsonl". Throws
// BuildError; on failure nothing new is left behind and an existing `outDir` is unchanged.
void BuildDataSet(const Source& source, const std::string& outDir, std::string_view contentKey,
                  Progress& progress, bool withSourceCopy);

}  // namespace mkdataset
