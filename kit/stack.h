// A last-in-first-out stack; popping an empty one raises ErrorException.
#pragma once

#include <vector>

#include "kit/error.h"

namespace kit {

// The top is the back of the vector, so pop shifts nothing below it, and both pop and peek test
// for emptiness before touching back().
template <typename T>
class Stack {
 public:
  int size() const { return static_cast<int>(items_.size()); }
  bool isEmpty() const { return items_.empty(); }
  void push(T value) { items_.push_back(std::move(value)); }

  T pop() {
    if (items_.empty())
      raiseError("pop: Attempting to pop an empty stack");
    T top = std::move(items_.back());
    items_.pop_back();
    return top;
  }

  // The reference lasts only until the next push or pop, since a push may reallocate.
  const T& peek() const {
    if (items_.empty())
      raiseError("peek: Attempting to peek at an empty stack");
    return items_.back();
  }

 private:
  std::vector<T> items_;
};

}  // namespace kit
