// Ordered associative containers: keys ordered by operator<.
#pragma once

#include <map>
#include <set>

namespace kit {

template <typename Key, typename Value>
class Map {
 public:
  bool containsKey(const Key& key) const { return items_.count(key) != 0; }
  // The value under key, created empty if the key is new.
  Value& operator[](const Key& key) { return items_[key]; }
  // The value under key; only valid when containsKey(key).
  const Value& at(const Key& key) const { return items_.at(key); }
  int size() const { return static_cast<int>(items_.size()); }
  bool isEmpty() const { return items_.empty(); }

 private:
  std::map<Key, Value> items_;
};

template <typename T>
class Set {
 public:
  bool contains(const T& value) const { return items_.count(value) != 0; }
  void add(const T& value) { items_.insert(value); }
  int size() const { return static_cast<int>(items_.size()); }
  bool isEmpty() const { return items_.empty(); }

 private:
  std::set<T> items_;
};

}  // namespace kit
