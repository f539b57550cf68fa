/*
 * Builds small PE images in memory and checks what CoffSymbols makes of their symbol tables.
 * CoffImage turns short lists of sections and symbols into the bytes of a file, Over offers those
 * bytes through the read function the reader expects, and NameAt reduces a lookup to an optional
 * name that is easy to compare. The tests check which symbols count as functions and which
 * addresses each one covers, then images spoiled by patching or cutting a good one, and finally
 * the demangling of names.
 */
#include "engine/coff_symbols.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

// The defaults describe a global function in section 1 (type 0x20, storage class 2), so most cases
// give only a name and a value. The value is an offset within the section, not an address in the
// image.
struct Sym {
  Sym(std::string n, std::uint32_t v, std::int16_t sec = 1, std::uint16_t t = 0x20, std::uint8_t st = 2,
      std::string a = "")
      : name(std::move(n)), value(v), section(sec), type(t), storage(st), aux(std::move(a)) {}
  std::string name;
  std::uint32_t value;
  std::int16_t section;
  std::uint16_t type;
  std::uint8_t storage;
  std::string aux;  // raw auxiliary records (18 bytes each)
};

// Overwrites bytes in place, low byte first; the string must already be long enough.
void Put16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = char(v & 0xff);
  b[at + 1] = char(v >> 8);
}
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, std::uint16_t(v & 0xffff));
  Put16(b, at + 2, std::uint16_t(v >> 16));
}

// Makes one 18-byte record plus its auxiliary ones. A name of up to 8 bytes sits in the record
// itself, while a longer one is appended to strings and the record holds four zero bytes and its
// offset.
std::string SymbolRecord(const Sym& s, std::string& strings) {
  std::string r(18, '\0');
  if (s.name.size() <= 8) {
    r.replace(0, s.name.size(), s.name);
  } else {
    // Offsets count from the table's own 4-byte size field, so the first long name is at 4, not 0.
    Put32(r, 4, std::uint32_t(4 + strings.size()));
    strings += s.name + '\0';
  }
  Put32(r, 8, s.value);
  Put16(r, 12, std::uint16_t(s.section));
  Put16(r, 14, s.type);
  r[16] = char(s.storage);
  r[17] = char(s.aux.size() / 18);
  return r + s.aux;
}

// A PE image with the given sections (rva, size) and symbols, the symbol
// table and its string table at the end, as the MinGW linker lays them out.
std::string CoffImage(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& sections, const std::vector<Sym>& syms) {
  std::string b(64, '\0');
  b[0] = 'M', b[1] = 'Z';
  // Offset 0x3c holds the position of the PE signature. It is 64 here, which is why later patches
  // address header fields as 64 + n.
  Put32(b, 0x3c, 64);
  // The 4-byte signature and the 20-byte COFF file header.
  std::string head(24, '\0');
  head.replace(0, 4, std::string("PE\0\0", 4));
  Put16(head, 4, 0x8664);
  Put16(head, 6, std::uint16_t(sections.size()));
  // The 16 filler bytes are not zero, so a reader that failed to skip them would take junk for a
  // section header.
  Put16(head, 20, 16);  // an optional header to step over
  b += head + std::string(16, '\x7f');
  for (const auto& [rva, size] : sections) {
    std::string s(40, '\0');
    s.replace(0, 5, ".text");
    Put32(s, 8, size);
    Put32(s, 12, rva);
    b += s;
  }
  std::string strings, records;
  std::uint32_t count = 0;
  for (const auto& s : syms) {
    records += SymbolRecord(s, strings);
    // The header's count includes auxiliary records: a symbol with one of them counts as 2.
    count += 1 + std::uint32_t(s.aux.size() / 18);
  }
  // Taken before the records are appended, so the current size is the offset at which the symbol
  // table will start.
  Put32(b, 64 + 12, std::uint32_t(b.size()));
  Put32(b, 64 + 16, count);
  std::string size(4, '\0');
  // The size field counts itself, so a table without long names has size 4.
  Put32(size, 0, std::uint32_t(4 + strings.size()));
  return b + records + size + strings;
}

// The lambda keeps its own copy of the image. A read across the end comes back short and one
// beyond it empty; without the test, substr would throw for an offset past the end.
ReadAtFn Over(const std::string& image) {
  return [image](std::uint64_t offset, std::size_t size) -> Result<std::string> {
    if (offset >= image.size()) return std::string();
    return image.substr(std::size_t(offset), size);
  };
}

std::optional<std::string> NameAt(const CoffSymbols& t, std::uint32_t rva) {
  const CoffFunction* f = t.At(rva);
  if (f == nullptr) return std::nullopt;
  return f->name;
}

TEST(CoffSymbols, FunctionsAreFoundByAddress) {
  // An auxiliary record that would read as a function if taken for a symbol.
  std::string strings_unused;
  // The name is exactly 8 bytes, so nothing goes to the string table. Taken for a symbol, this
  // record would start a function at 0x1040 and the 0x107f case would fail.
  const std::string fake_aux = SymbolRecord(Sym{"aux_fake", 0x40}, strings_unused);
  const auto image = CoffImage({{0x1000, 0x200}, {0x3000, 0x100}},
                           {
                               {"_ZN6engine5FaultERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE", 0x10},
                               {"main", 0x80, 1, 0x20, 2, fake_aux},
                               {"helper", 0x100, 1, 0x20, 3},               // static
                               {"data_sym", 0x90, 1, 0x00, 2},              // not a function
                               {"imported", 0x0, 0, 0x20, 2},               // undefined
                               {"absolute", 0x95, -1, 0x20, 2},             // absolute
                               {"nosuchsection", 0x10, 3, 0x20, 2},         // beyond the sections
                               {"file_sym", 0x98, 1, 0x20, 103},            // other storage class
                               {"second", 0x20, 2, 0x20, 2},
                           });
  auto t = CoffSymbols::Read(Over(image));
  ASSERT_TRUE(t) << t.error().Message();
  // The mangled name, main, helper and second.
  EXPECT_EQ(t->size(), 4u);
  // A function starts at its section's address plus its value and reaches to the next function or
  // the section's end: main covers 0x1000 + 0x80 = 0x1080 up to 0x10ff, as helper starts at
  // 0x1100.
  struct Case {
    std::uint32_t rva;
    std::optional<std::string> want;
  } cases[] = {
      {0x0fff, std::nullopt},  // before any section
      {0x1000, std::nullopt},  // before the first function
      {0x1010, "_ZN6engine5FaultERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"},
      {0x107f, "_ZN6engine5FaultERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"},
      {0x1080, "main"},
      {0x1095, "main"},  // the data, absolute and other-class symbols are no functions
      {0x1100, "helper"},
      {0x11ff, "helper"},
      {0x1200, std::nullopt},  // past the first section's end
      {0x301f, std::nullopt},  // the second section before its function
      {0x3020, "second"},
      {0x30ff, "second"},
      {0x3100, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(NameAt(*t, c.rva), c.want) << std::hex << c.rva;
}

TEST(CoffSymbols, BadImagesAreRefusedOrTrimmed) {
  // One name goes through the string table and one fits in its record, so both forms are present.
  const auto good = CoffImage({{0x1000, 0x100}}, {{"a_long_function_name", 0x10}, {"f", 0x20}});
  ASSERT_TRUE(CoffSymbols::Read(Over(good)));
  struct Case {
    const char* name;
    std::string image;
    bool ok;
  };
  std::string no_mz = good;
  no_mz[0] = 'X';
  std::string no_pe = good;
  no_pe[64] = 'X';
  std::string stripped = good;
  Put32(stripped, 64 + 12, 0);
  std::string no_symbols = good;
  Put32(no_symbols, 64 + 16, 0);
  std::string huge_count = good;
  Put32(huge_count, 64 + 16, 0xffffffffu);
  std::string past_end = good;
  Put32(past_end, 64 + 12, std::uint32_t(good.size() + 100));
  // The headers before the first section header take 64 + 24 + 16 = 104 bytes, so 100 bytes end
  // inside them. The string table is 4 + 21 = 25 bytes, so cutting 30 also takes 5 bytes off the
  // last symbol record.
  const Case cases[] = {
      {"no MZ", no_mz, false},
      {"no PE", no_pe, false},
      {"stripped", stripped, false},
      {"no symbols", no_symbols, false},
      {"huge count", huge_count, false},
      {"table past the end", past_end, false},
      {"truncated headers", good.substr(0, 100), false},
      {"truncated table", good.substr(0, good.size() - 30), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(bool(CoffSymbols::Read(Over(c.image))), c.ok) << c.name;

  // A name past the string table's end is left out; the rest stays.
  std::string bad_name = good;
  // Counted back from the end: the string table with its size field and the 20-letter name plus
  // its zero, then two records of 18 bytes.
  const std::size_t first = bad_name.size() - (4 + 21) - 2 * 18;  // the first record
  Put32(bad_name, first + 4, 5000);
  auto t = CoffSymbols::Read(Over(bad_name));
  ASSERT_TRUE(t) << t.error().Message();
  EXPECT_EQ(t->size(), 1u);
  // This address lay in the dropped function's range, 0x1010 to 0x101f, and no other function
  // takes it over.
  EXPECT_EQ(NameAt(*t, 0x1015), std::nullopt);
  EXPECT_EQ(NameAt(*t, 0x1020), "f");
}

TEST(CoffSymbols, NamesAreDemangled) {
  EXPECT_EQ(DemangledName("_ZN6engine5FaultERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"),
            "engine::Fault(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&)");
  EXPECT_EQ(DemangledName("main"), "main");
  EXPECT_EQ(DemangledName("_Z"), "_Z");  // not a valid name: as it is
}

}  // namespace
}  // namespace engine
