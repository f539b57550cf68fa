// Function names from a Windows executable's own COFF symbol table. The
// MinGW linker keeps that table in the image (DbgHelp reads only PDB files,
// and MinGW writes its debugging information as DWARF), so a fault report
// on Windows names its calls from here. Plain parsing: it builds and is
// tested on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/error.hpp"

namespace engine {

struct CoffFunction {
  std::uint32_t rva = 0;  // address relative to the image's base
  std::string name;       // as linked (a C++ name mangled)
};

// Reads size bytes at offset of the image file; fewer at its end.
using ReadAtFn = std::function<Result<std::string>(std::uint64_t offset, std::size_t size)>;

class CoffSymbols {
 public:
  // The function symbols of a PE image file. An image without a symbol
  // table (stripped) or that is no PE image is an error; symbols that point
  // outside the image's sections or the string table are left out.
  static Result<CoffSymbols> Read(const ReadAtFn& read);

  // The function holding rva: the last one starting at or before it in the
  // same section. Nullptr when there is none.
  const CoffFunction* At(std::uint32_t rva) const;

  std::size_t size() const { return functions_.size(); }

 private:
  struct Section {
    std::uint32_t rva = 0, size = 0;
  };
  std::vector<Section> sections_;
  std::vector<CoffFunction> functions_;  // by rva
  std::vector<std::size_t> section_of_;  // index into sections_, per function
};

// The readable form of a linked name: a C++ name demangled, others as they are.
std::string DemangledName(const std::string& linked);

}  // namespace engine
