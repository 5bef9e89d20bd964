// The natural order of file names: the order the folder's pictures are listed and paged in.
#pragma once

#include <compare>
#include <filesystem>
#include <string_view>
#include <vector>

namespace pelmora {

// Natural order of two file names given as UTF-8 bytes: runs of ASCII digits compare by value
// (saturating at 2^128 - 1, leading zeros not counted), other bytes after folding ASCII letters
// to lower case, and when nothing decides, the shorter name comes first. Allocates nothing.
std::strong_ordering compare_file_names_natural(std::string_view a, std::string_view b);

// Stable sort by the natural order of the entries' file names; a name that is not valid
// Unicode sorts as the empty name.
void sort_natural(std::vector<std::filesystem::path>& paths);

}  // namespace pelmora
