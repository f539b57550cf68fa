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

#include <functional>

#include "engine/fault.hpp"

namespace script_test {

// The message of the fault fn raises, empty when it raises none.
inline std::string FaultMessage(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const engine::FaultError& e) {
    return e.what();
  }
  return "";
}

}  // namespace script_test
