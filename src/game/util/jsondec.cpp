/*
 * Parses JSON text, turning the library's exceptions into error results, and holds the decoder's
 * non-template parts, which record a failure and leave their output untouched.
 */
#include "game/util/jsondec.hpp"

namespace game::util {

engine::Result<Json> ParseJson(std::string_view text) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return engine::Fail(engine::Error(e.what()));
  }
}

void JsonDecoder::TypeError(const Json& j, std::string_view what, const std::string& where) {
  Fail(engine::Errorf("json: cannot unmarshal {} into field {} of type {}", j.type_name(), where, what));
}

void JsonDecoder::Value(const Json& j, Time& out, const std::string& where) {
  if (j.is_null()) return;
  if (!j.is_string()) {
    TypeError(j, "time", where);
    return;
  }
  auto t = ParseRFC3339(j.get_ref<const std::string&>());
  if (!t) {
    Fail(t.error());
    return;
  }
  out = *t;
}

bool JsonDecoder::MapKey(const std::string& key, int& out, const std::string& where) {
  int v = 0;
  // Parsing stops at the first character that does not fit: "12a" yields 12 with ptr short of the
  // end and is refused. A number beyond int sets ec.
  auto [ptr, ec] = std::from_chars(key.data(), key.data() + key.size(), v);
  if (key.empty() || ec != std::errc() || ptr != key.data() + key.size()) {
    Fail(engine::Errorf("json: cannot unmarshal number {} into field {} of type int", key, where));
    return false;
  }
  out = v;
  return true;
}

}  // namespace game::util
