// Arbitrary bytes as a story, day, night and misc script: every load must end
// in a list or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/script/loader.hpp"

namespace {

const game::script::SetTables& Tables() {
  static const auto* t = [] {
    auto* s = new game::script::SetTables();
    s->Speakers = {"m", "zad", "moko", "oriha", "goto"};
    s->Faces = {"zad", "moko"};
    s->Candidates = {"yes", "no"};
    return s;
  }();
  return *t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  using game::util::CsvReader;
  {
    CsvReader r(text);
    (void)game::script::parseBasicCsv(r, "fuzz", Tables());
  }
  {
    CsvReader r(text);
    (void)game::script::parseDayCsv(r, "fuzz", Tables());
  }
  {
    CsvReader r(text);
    (void)game::script::parseNightCsv(r, "fuzz", Tables());
  }
  {
    CsvReader r(text);
    (void)game::script::parseNightCsv(r, "", Tables());
  }
  return 0;
}
