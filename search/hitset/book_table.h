// The book table "wout\Rec.tbl": exactly twelve BookRec records of 8 bytes, record i (book i)
// at offset 8 * (i - 1), giving the first and the last data-set record number of the book.
// The books occupy consecutive ranges of the one record-number space.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace mirvale {

struct BookRec {
  int32_t theStart;
  int32_t theStop;
};
static_assert(sizeof(BookRec) == 8 && offsetof(BookRec, theStop) == 4);

// The twelve records, read with one read. A missing table is run-time error 53, one shorter
// than 96 bytes error 62; the table is never created or written.
std::array<BookRec, 12> ReadBookTable(const std::u16string& path);

}  // namespace mirvale
