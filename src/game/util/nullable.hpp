// A list or map that remembers whether it was ever given a value, so that a
// field read as null (or never set) is written back as null while an empty
// one is written as [] or {}. A non-empty container is never null.
#pragma once

#include <utility>

namespace game::util {

template <class C>
class Nullable : public C {
 public:
  using C::C;
  Nullable() = default;
  Nullable(const C& c) : C(c), set_(true) {}       // NOLINT: plain containers convert
  Nullable(C&& c) : C(std::move(c)), set_(true) {}  // NOLINT
  Nullable& operator=(const C& c) {
    C::operator=(c);
    set_ = true;
    return *this;
  }
  Nullable& operator=(C&& c) {
    C::operator=(std::move(c));
    set_ = true;
    return *this;
  }

  bool IsNull() const { return !set_ && this->empty(); }
  void SetNull() {
    this->clear();
    set_ = false;
  }
  void MarkSet() { set_ = true; }
  // Empty but present ([] or {} in a file).
  void SetEmpty() {
    this->clear();
    set_ = true;
  }

  bool operator==(const Nullable& o) const { return static_cast<const C&>(*this) == static_cast<const C&>(o) && IsNull() == o.IsNull(); }

 private:
  bool set_ = false;
};

}  // namespace game::util
