// Small data tables and in-memory script sources for script tests.
#pragma once

#include <memory>
#include <string>

#include "game/script/loader.hpp"

namespace script_test {

inline std::shared_ptr<game::script::SetTables> TestTables() {
  auto t = std::make_shared<game::script::SetTables>();
  t->Speakers = {"m", "zad", "moko", "taki", "zizo", "oriha"};
  t->Faces = {"zad", "moko", "taki", "zizo"};
  t->Candidates = {"yes", "no", "why", "wrong", "a", "b", "c"};
  return t;
}

}  // namespace script_test
