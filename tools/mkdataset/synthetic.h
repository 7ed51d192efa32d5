// The synthetic data sets for tests and benchmarks: plausible Japanese medical records drawn
// from a fixed vocabulary with a Zipf-like distribution, the same for the same count and seed
// on every machine. Thread-safe; no state beyond the shared vocabulary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "tools/mkdataset/source.h"

namespace mkdataset {

// `count` records over all twelve books (each book gets one of the first twelve records),
// with bodies of about 100 characters of text with a little HTML, drug fields on about 10 %
// of the records, identification codes on about half of those and aux entries on about 3 %.
// The source has book titles. Records are made concurrently; `progress`, when given, is called
// on this thread with the number made so far.
Source SyntheticSource(size_t count, uint64_t seed,
                       const std::function<void(size_t)>& progress = nullptr);

}  // namespace mkdataset
