// Layout of the packed asset blob, shared by the packer and the reader.
//   magic "ORIHAPK1", u32 count, u32 reserved,
//   count entries { u64 path_offset, u64 path_size, u64 data_offset, u64 data_size }
//   sorted bytewise by path, then the path strings and the file data.
// Offsets are from the start of the blob; numbers are little-endian.
#pragma once

#include <cstdint>

namespace lib::pack {

inline constexpr char kMagic[8] = {'O', 'R', 'I', 'H', 'A', 'P', 'K', '1'};
inline constexpr std::uint64_t kHeaderSize = 16;
inline constexpr std::uint64_t kEntrySize = 32;

struct Entry {
  std::uint64_t path_offset;
  std::uint64_t path_size;
  std::uint64_t data_offset;
  std::uint64_t data_size;
};

}  // namespace lib::pack
