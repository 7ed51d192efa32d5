// The key function of Qecom32 as a C++ function, for the data-set builder.
#pragma once

#include <string>
#include <string_view>

namespace qecom32 {

// `source` without every character (single- or double-byte) that occurs in `table`.
std::string KeyTableDelete(std::string_view source, std::string_view table);

}  // namespace qecom32
