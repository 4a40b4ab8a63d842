// Ordered associative containers: keys ordered by operator<. Either may take its memory from a
// kit::Pool, for a container that only grows and goes away at once with many others (the
// search's memo is a map of thousands of small sets); a Map made with a pool gives it to every
// value that can take one, so a map of sets lives wholly in the pool. Without a pool they use
// the ordinary heap.
#pragma once

#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "kit/pool.h"

namespace kit {

template <typename Key, typename Value>
class Map {
 public:
  Map() = default;
  explicit Map(Pool& pool) : items_(Allocator(&pool)) {}
  // The last item found belongs to the map it was found in.
  Map(const Map& other) : items_(other.items_) {}
  Map(Map&& other) : items_(std::move(other.items_)) { other.last_ = nullptr; }
  Map& operator=(const Map& other) {
    items_ = other.items_;
    last_ = nullptr;
    return *this;
  }
  Map& operator=(Map&& other) {
    items_ = std::move(other.items_);
    last_ = other.last_ = nullptr;
    return *this;
  }
  ~Map() = default;

  // A key found here is remembered, so that at() or [] for it right after does not look again.
  bool containsKey(const Key& key) const {
    const auto found = items_.find(key);
    if (found == items_.end())
      return false;
    last_ = &*found;
    return true;
  }
  // The value under key, created empty if the key is new.
  Value& operator[](const Key& key) {
    if (isLast(key))
      return const_cast<Item*>(last_)->second;  // found by a const look-up, but ours to change
    auto found = items_.lower_bound(key);
    if (found == items_.end() || items_.key_comp()(key, found->first))
      found = emplaceEmpty(found, key);
    last_ = &*found;
    return found->second;
  }
  // The value under key; only valid when containsKey(key).
  const Value& at(const Key& key) const { return isLast(key) ? last_->second : items_.at(key); }
  int size() const { return static_cast<int>(items_.size()); }
  bool isEmpty() const { return items_.empty(); }

 private:
  using Allocator = PoolAllocator<std::pair<const Key, Value>>;
  using Item = std::pair<const Key, Value>;

  bool isLast(const Key& key) const {
    return last_ != nullptr && !(key < last_->first) && !(last_->first < key);
  }

  auto emplaceEmpty(typename std::map<Key, Value, std::less<Key>, Allocator>::iterator hint,
                    const Key& key) {
    // A value that takes a pool gets this map's.
    if constexpr (requires(Pool * pool) { Value(PoolAllocator<int>(pool)); }) {
      return items_.emplace_hint(hint, std::piecewise_construct, std::forward_as_tuple(key),
                                 std::forward_as_tuple(PoolAllocator<int>(items_.get_allocator())));
    } else {
      return items_.emplace_hint(hint, std::piecewise_construct, std::forward_as_tuple(key),
                                 std::forward_as_tuple());
    }
  }

  std::map<Key, Value, std::less<Key>, Allocator> items_;
  // The item that the last look-up found; items never move or go while the map lives.
  mutable const Item* last_ = nullptr;
};

template <typename T>
class Set {
 public:
  Set() = default;
  explicit Set(Pool& pool) : items_(Allocator(&pool)) {}
  // A set that takes its memory where allocator takes it (the pool of the map that holds it).
  template <typename U>
  explicit Set(const PoolAllocator<U>& allocator) : items_(Allocator(allocator)) {}

  bool contains(const T& value) const { return items_.count(value) != 0; }
  void add(const T& value) { items_.insert(value); }
  int size() const { return static_cast<int>(items_.size()); }
  bool isEmpty() const { return items_.empty(); }

 private:
  using Allocator = PoolAllocator<T>;

  std::set<T, std::less<T>, Allocator> items_;
};

}  // namespace kit
