// An ordered list with checked access; misuse raises ErrorException.
#pragma once

#include <vector>

#include "kit/error.h"

namespace kit {

// Holds a std::vector behind int indexes, which remove and both subscripts check against 0 to
// size() - 1 before they reach the storage.
template <typename T>
class Vector {
 public:
  int size() const { return static_cast<int>(items_.size()); }
  bool isEmpty() const { return items_.empty(); }
  void add(const T& value) { items_.push_back(value); }
  void clear() { items_.clear(); }

  // Later elements move down one: removing index 1 of {a, b, c} leaves c at index 1.
  void remove(int index) {
    if (index < 0 || index >= size())
      raiseError("remove: index out of range");
    items_.erase(items_.begin() + index);
  }

  const T& operator[](int index) const { return items_[checked(index)]; }
  T& operator[](int index) { return items_[checked(index)]; }

  // Iteration is read-only even on a non-const Vector; elements change through operator[].
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  bool operator==(const Vector&) const = default;

 private:
  std::size_t checked(int index) const {
    if (index < 0 || index >= size())
      raiseError("Vector index out of range");
    return static_cast<std::size_t>(index);
  }
  std::vector<T> items_;
};

}  // namespace kit
