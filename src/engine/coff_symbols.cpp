/*
 * Turns a PE image's symbol table into a list of function starts sorted by address, then finds the
 * function for an address by binary search. Read follows the headers from one offset to the next
 * through the caller's callback, and any failed required read ends it with an error. It fills
 * functions_ and section_of_ in step, so one index means the same function in both, which At
 * relies on. Names stay as linked until a caller passes them to DemangledName.
 */
#include "engine/coff_symbols.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace engine {

namespace {

constexpr std::size_t kFileHeaderSize = 20;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kSymbolSize = 18;
constexpr std::uint16_t kFunctionType = 0x20;  // derived type "function", no base type
constexpr std::uint8_t kExternal = 2, kStatic = 3;
// The table's size is data: a bound keeps a bad file from asking for gigabytes.
constexpr std::uint64_t kMaxTableBytes = 512u << 20;

// Little-endian: bytes 34 12 give 0x1234. Each char goes through uint8_t first, since a signed
// char of 0x80 or more would spread its sign into the high bits. Callers must make sure the bytes
// exist; nothing is checked here.
std::uint16_t U16(const std::string& b, std::size_t at) {
  return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}
std::uint32_t U32(const std::string& b, std::size_t at) {
  return std::uint32_t(U16(b, at)) | std::uint32_t(U16(b, at + 2)) << 16;
}

// The callback may return fewer bytes at the end of the file, so a short result becomes an error
// here and the fixed offsets used afterwards stay within the string.
Result<std::string> ReadExactly(const ReadAtFn& read, std::uint64_t offset, std::size_t size, const char* what) {
  auto r = read(offset, size);
  if (!r) return Fail(Wrapf(r.error(), "read {}", what));
  if (r->size() != size) return Fail(Errorf("read {}: file too short", what));
  return r;
}

}  // namespace

Result<CoffSymbols> CoffSymbols::Read(const ReadAtFn& read) {
  auto dos = ReadExactly(read, 0, 64, "DOS header");
  if (!dos) return Fail(dos.error());
  if (dos->compare(0, 2, "MZ") != 0) return Fail(Error("not a PE image: no MZ signature"));
  const std::uint32_t pe = U32(*dos, 0x3c);
  auto head = ReadExactly(read, pe, 4 + kFileHeaderSize, "file header");
  if (!head) return Fail(head.error());
  // The length is given explicitly because the signature's two zero bytes would otherwise end the
  // literal after "PE".
  if (head->compare(0, 4, std::string("PE\0\0", 4)) != 0) return Fail(Error("not a PE image: no PE signature"));
  const std::uint16_t section_count = U16(*head, 4 + 2);
  const std::uint32_t table = U32(*head, 4 + 8);
  const std::uint32_t symbol_count = U32(*head, 4 + 12);
  const std::uint16_t optional_size = U16(*head, 4 + 16);
  if (table == 0 || symbol_count == 0) return Fail(Error("the image has no symbol table"));

  CoffSymbols out;
  // The section headers start after the optional header, whose size varies and is taken from the
  // file header.
  auto sections = ReadExactly(read, std::uint64_t(pe) + 4 + kFileHeaderSize + optional_size,
                              std::size_t(section_count) * kSectionHeaderSize, "section headers");
  if (!sections) return Fail(sections.error());
  for (std::size_t i = 0; i < section_count; ++i) {
    const std::size_t at = i * kSectionHeaderSize;
    out.sections_.push_back(Section{U32(*sections, at + 12), U32(*sections, at + 8)});
  }

  // Computed in 64 bits and checked before the cast, as a 32-bit count times 18 can exceed 32
  // bits.
  const std::uint64_t symbols_bytes = std::uint64_t(symbol_count) * kSymbolSize;
  if (symbols_bytes > kMaxTableBytes) return Fail(Errorf("symbol table too large ({} symbols)", symbol_count));
  auto symbols = ReadExactly(read, table, std::size_t(symbols_bytes), "symbol table");
  if (!symbols) return Fail(symbols.error());
  // The string table follows, led by its own size (which counts those 4 bytes).
  std::string strings;
  // A missing or empty string table is no error: strings stays empty, so long names are skipped
  // below while names stored in the record still work.
  if (auto size = read(std::uint64_t(table) + symbols_bytes, 4); size && size->size() == 4) {
    const std::uint32_t n = U32(*size, 0);
    if (n > 4 && n <= kMaxTableBytes) {
      // Read again from the size field on, so that the offsets in symbols, which count those 4
      // bytes, index strings directly.
      auto s = ReadExactly(read, std::uint64_t(table) + symbols_bytes, n, "string table");
      if (!s) return Fail(s.error());
      strings = std::move(*s);
    }
  }

  std::vector<std::pair<CoffFunction, std::size_t>> found;
  for (std::uint64_t i = 0; i < symbol_count; ++i) {
    const std::size_t at = std::size_t(i) * kSymbolSize;
    const std::uint32_t value = U32(*symbols, at + 8);
    const auto section = std::int16_t(U16(*symbols, at + 12));
    const std::uint16_t type = U16(*symbols, at + 14);
    const std::uint8_t storage = std::uint8_t((*symbols)[at + 16]);
    const std::uint8_t aux = std::uint8_t((*symbols)[at + 17]);
    // at was computed before this step, so the fields above are the symbol's own. With i = 5 and
    // aux = 2, the loop goes on at record 8.
    i += aux;  // auxiliary records belong to this symbol
    if (type != kFunctionType || (storage != kExternal && storage != kStatic)) continue;
    if (section < 1 || std::size_t(section) > out.sections_.size()) continue;  // undefined, absolute or bad
    std::string name;
    // Four zero bytes mean the name lies in the string table at the offset in the next four;
    // otherwise the name is in the record itself.
    if (U32(*symbols, at) == 0) {
      const std::uint32_t offset = U32(*symbols, at + 4);
      if (offset < 4 || offset >= strings.size()) continue;
      const char* start = strings.data() + offset;
      name.assign(start, strnlen(start, strings.size() - offset));
    } else {
      // A name of exactly 8 characters fills the field and has no terminating zero.
      name.assign(symbols->data() + at, strnlen(symbols->data() + at, 8));
    }
    // Section numbers in the table count from 1.
    const Section& s = out.sections_[std::size_t(section) - 1];
    if (value > s.size) continue;
    found.push_back({CoffFunction{s.rva + value, std::move(name)}, std::size_t(section) - 1});
  }
  // Each section index travels with its function through the sort. Stable, so functions at one
  // address keep their table order and At returns the last of them.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first.rva < b.first.rva; });
  for (auto& [f, section] : found) {
    out.functions_.push_back(std::move(f));
    out.section_of_.push_back(section);
  }
  return out;
}

const CoffFunction* CoffSymbols::At(std::uint32_t rva) const {
  // Finds the first function starting after rva; the one before it is the candidate. With starts
  // 0x1000 and 0x1040, rva 0x1050 gives the second and 0x0fff gives none.
  auto it = std::upper_bound(functions_.begin(), functions_.end(), rva,
                             [](std::uint32_t v, const CoffFunction& f) { return v < f.rva; });
  if (it == functions_.begin()) return nullptr;
  const std::size_t i = std::size_t(it - functions_.begin()) - 1;
  const Section& s = sections_[section_of_[i]];
  if (rva >= std::uint64_t(s.rva) + s.size) return nullptr;  // beyond the function's section
  return &functions_[i];
}

std::string DemangledName(const std::string& linked) {
  int status = 0;
  // The demangler allocates its result with malloc, so it must be released with free.
  std::unique_ptr<char, decltype(&std::free)> d(abi::__cxa_demangle(linked.c_str(), nullptr, nullptr, &status),
                                                &std::free);
  if (status == 0 && d) return d.get();
  return linked;
}

}  // namespace engine
