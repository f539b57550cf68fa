// Reading the game's JSON files into records by field name: keys the record
// lacks are ignored, missing keys leave their field as it was, null leaves a
// scalar unchanged and makes a list or map null. A value of the wrong type is
// an error, but the other fields are still read, so the record keeps what
// could be decoded.
#pragma once

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"
#include "game/util/nullable.hpp"
#include "game/util/timefmt.hpp"

namespace game::util {

using Json = nlohmann::json;

// Parses a whole document; trailing data other than white space is refused.
engine::Result<Json> ParseJson(std::string_view text);

class JsonDecoder {
 public:
  // The first failure met, if any.
  const std::optional<engine::Error>& Error() const { return error_; }
  engine::Result<void> Result() const {
    if (error_) return engine::Fail(*error_);
    return {};
  }

  void TypeError(const Json& j, std::string_view what, const std::string& where);

  // Calls decode(value) for each of the given keys present in the object.
  template <class T>
  void Field(const Json& obj, const char* key, T& out, const std::string& where = "") {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    Value(*it, out, where.empty() ? std::string(key) : where + "." + key);
  }

  // True when j is an object (null counts as "leave as is" and gives false).
  bool Object(const Json& j, const std::string& where) {
    if (j.is_object()) return true;
    if (!j.is_null()) TypeError(j, "object", where);
    return false;
  }

  void Value(const Json& j, bool& out, const std::string& where) {
    if (j.is_boolean()) {
      out = j.get<bool>();
    } else if (!j.is_null()) {
      TypeError(j, "bool", where);
    }
  }
  void Value(const Json& j, std::string& out, const std::string& where) {
    if (j.is_string()) {
      out = j.get_ref<const std::string&>();
    } else if (!j.is_null()) {
      TypeError(j, "string", where);
    }
  }
  void Value(const Json& j, std::int64_t& out, const std::string& where) {
    if (j.is_number_integer() && (j.is_number_unsigned() ? j.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()) : true)) {
      out = j.get<std::int64_t>();
    } else if (!j.is_null()) {
      TypeError(j, "int", where);
    }
  }
  void Value(const Json& j, int& out, const std::string& where) {
    std::int64_t v = out;
    bool fits = !j.is_number_integer() || (j.is_number_unsigned() ? j.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<int>::max())
                                                                  : (j.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                                                                     j.get<std::int64_t>() <= std::numeric_limits<int>::max()));
    if (!fits) {
      TypeError(j, "int", where);
      return;
    }
    Value(j, v, where);
    out = int(v);
  }
  void Value(const Json& j, double& out, const std::string& where) {
    if (j.is_number()) {
      out = j.get<double>();
    } else if (!j.is_null()) {
      TypeError(j, "float64", where);
    }
  }
  void Value(const Json& j, Time& out, const std::string& where);

  template <class T>
  void Value(const Json& j, std::vector<T>& out, const std::string& where) {
    if (!j.is_array()) {
      if (j.is_null()) {
        out.clear();
      } else {
        TypeError(j, "list", where);
      }
      return;
    }
    std::vector<T> list;
    list.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      T item{};
      Value(j[i], item, where + "[" + std::to_string(i) + "]");
      list.push_back(std::move(item));
    }
    out = std::move(list);
  }

  template <class K, class V>
  void Value(const Json& j, std::map<K, V>& out, const std::string& where) {
    if (!j.is_object()) {
      if (j.is_null()) {
        out.clear();
      } else {
        TypeError(j, "map", where);
      }
      return;
    }
    std::map<K, V> m;
    for (auto it = j.begin(); it != j.end(); ++it) {
      K key{};
      if (!MapKey(it.key(), key, where)) continue;
      V v{};
      Value(it.value(), v, where + "[" + it.key() + "]");
      m[std::move(key)] = std::move(v);
    }
    out = std::move(m);
  }

  template <class C>
  static constexpr bool IsList() {
    return requires(C c) { c.push_back(*c.begin()); };
  }

  template <class C>
  void Value(const Json& j, Nullable<C>& out, const std::string& where) {
    if (j.is_null()) {
      out.SetNull();
      return;
    }
    bool right_kind = (j.is_array() && IsList<C>()) || (j.is_object() && !IsList<C>());
    Value(j, static_cast<C&>(out), where);
    if (right_kind) out.MarkSet();
  }

  // Records: any type with a member Decode(const Json&, JsonDecoder&, where).
  template <class T>
    requires requires(T t, const Json& j, JsonDecoder& d, const std::string& w) { t.Decode(j, d, w); }
  void Value(const Json& j, T& out, const std::string& where) {
    out.Decode(j, *this, where);
  }

  bool MapKey(const std::string& key, std::string& out, const std::string&) {
    out = key;
    return true;
  }
  bool MapKey(const std::string& key, int& out, const std::string& where);

  // Map keys of a type with UnmarshalText(text).
  template <class K>
    requires requires(K k, const std::string& s) { k.UnmarshalText(s); }
  bool MapKey(const std::string& key, K& out, const std::string&) {
    out.UnmarshalText(key);
    return true;
  }

  void Fail(engine::Error e) {
    if (!error_) error_ = std::move(e);
  }

 private:
  std::optional<engine::Error> error_;
};

// Parses a document and decodes it into a record with a Decode member.
template <class T>
engine::Result<void> DecodeJson(std::string_view text, T& record, const std::string& where) {
  auto doc = ParseJson(text);
  if (!doc) return engine::Fail(doc.error());
  // A whole file must hold a record: "null" or a bare value is no save.
  if (!doc->is_object()) return engine::Fail(engine::Errorf("json: cannot unmarshal {} into value of type {}", doc->type_name(), where));
  JsonDecoder d;
  record.Decode(*doc, d, where);
  return d.Result();
}

}  // namespace game::util
