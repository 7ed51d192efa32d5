// Set operations over address pools held in memory. Every operation reads ascending pools
// (duplicates allowed) and yields an ascending pool without duplicates; MakeAscending brings an
// unsorted pool into that form first. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "outside/joinset/pool_file.h"

namespace joinset {

using Records = std::span<const int32_t>;

// Sorts the pool in place unless it is ascending already (checked in one pass); duplicates
// stay, for the operations below drop them.
void MakeAscending(Pool& pool);

// The records of `pool`, each once.
Pool Distinct(Records pool);

// The records that occur in at least one of `pools` (any number, also none). Pools whose values
// lie close together are combined through a bitmap over windows of the values, others by
// merging pairs.
Pool Union(std::span<const Records> pools);

// The records that occur in every one of `pools` (at least one pool). Intersects the smallest
// pools first: two pools of like size through flags over windows of their values (or a merge
// when their values lie far apart), a pool of few runs of consecutive records run by run, and
// a pool much larger than the result so far by scanning it in blocks or galloping through it.
Pool Intersection(std::span<const Records> pools);

// The records of `a` that are not in `b`.
Pool Difference(Records a, Records b);

}  // namespace joinset
