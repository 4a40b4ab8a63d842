// Ordered associative containers: keys ordered by operator<, and two keys the same when neither
// is less than the other. Either may take its memory from a kit::Pool, for a container that
// only grows and goes away at once with many others (the search's memo is a map of thousands of
// small sets); a Map made with a pool gives it to every value that can take one, so a map of
// sets lives wholly in the pool. Without a pool they use the ordinary heap.
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "kit/error.h"
#include "kit/pool.h"

namespace kit {

// A key whose place in the order one unsigned number tells: orderRank(a) < orderRank(b) exactly
// when a < b, so that equal ranks mean the same key. It is found beside the key's own type.
template <typename Key>
concept RankedKey = requires(const Key& key) {
  { orderRank(key) } -> std::same_as<std::uint64_t>;
};

// An ordered map from ranked keys. Its items stay where they were made, in the order they came,
// and it knows them two ways:
//  - by rank, in an open-addressing hash table at most half full, so that finding a key costs a
//    probe or two however many keys there are. Every look-up goes this way;
//  - in key order, as sorted runs of ranks and a buffer of up to BUFFERED ranks newer than they
//    are. A full buffer is sorted into a run; RUNS_MERGED runs of one length are sorted into one
//    run. Sorting is by the ranks' digits, not by comparisons, so a key costs the same few
//    passes over memory whatever its neighbours, and it is sorted again only when its run is
//    merged into one RUNS_MERGED times as long. forEachInOrder walks this order.
template <RankedKey Key, typename Value>
class Map {
 public:
  Map() = default;
  explicit Map(Pool& pool) : Map(Allocator(&pool)) {}
  // The copy's items take their memory where the original's do. Should copying one fail, the
  // ones made so far go with the copy, which is whole from the delegated constructor on.
  Map(const Map& other) : Map(other.allocator_) {
    for (std::size_t number = 0; number < other.count_; number++) {
      new (newItem()) Item(other.item(number));
      count_++;
    }
    rebuild();
  }
  // The items stay where they are, now this map's, so the order and index stay true.
  Map(Map&& other)
      : allocator_(other.allocator_),
        chunks_(std::move(other.chunks_)),
        count_(std::exchange(other.count_, 0)),
        runs_(std::move(other.runs_)),
        buffer_(std::move(other.buffer_)),
        index_(std::move(other.index_)),
        shift_(other.shift_) {
    other.chunks_.clear();
    other.clearIndexes();
  }
  Map& operator=(const Map& other) {
    Map copy(other);
    swap(copy);
    return *this;
  }
  Map& operator=(Map&& other) {
    Map moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~Map() {
    for (std::size_t number = 0; number < count_; number++)
      item(number).~Item();
    for (Item* chunk : chunks_)
      allocator_.deallocate(chunk, CHUNK);
  }

  // A key found here is remembered, so that at() or [] for it right after does not look again.
  bool containsKey(const Key& key) const {
    const Item* found = find(orderRank(key));
    if (found == nullptr)
      return false;
    last_ = found;
    return true;
  }
  // The value under key, created empty if the key is new.
  Value& operator[](const Key& key) {
    const std::uint64_t rank = orderRank(key);
    const Item* found = isLast(rank) ? last_ : find(rank);
    if (found == nullptr)
      found = add(key, rank);
    last_ = found;
    return const_cast<Item*>(found)->second;  // found by a const look-up, but ours to change
  }
  // The value under key, which must be there.
  const Value& at(const Key& key) const {
    const std::uint64_t rank = orderRank(key);
    const Item* found = isLast(rank) ? last_ : find(rank);
    if (found == nullptr)
      raiseError("at: key not in map");
    return found->second;
  }
  int size() const { return static_cast<int>(count_); }
  bool isEmpty() const { return count_ == 0; }

  // Calls visit(key, value) for every item, in key order.
  template <typename Visit>
  void forEachInOrder(Visit visit) const {
    std::vector<Entry> order = buffer_;
    for (const std::vector<Entry>& run : runs_)
      order.insert(order.end(), run.begin(), run.end());
    sortByRank(order);
    for (const Entry& entry : order) {
      const Item& found = item(entry.number);
      visit(found.first, found.second);
    }
  }

  void swap(Map& other) {
    std::swap(allocator_, other.allocator_);
    chunks_.swap(other.chunks_);
    std::swap(count_, other.count_);
    runs_.swap(other.runs_);
    buffer_.swap(other.buffer_);
    index_.swap(other.index_);
    std::swap(shift_, other.shift_);
    last_ = other.last_ = nullptr;
  }

 private:
  using Item = std::pair<const Key, Value>;
  using Allocator = PoolAllocator<Item>;
  // An item by its rank and its number (its place in the order the items came).
  struct Entry {
    std::uint64_t rank;
    std::uint32_t number;
  };
  // A slot of the hash table: the low half of the key's hash, which tells most other keys apart
  // without looking at the item, and the item's number, one up so that 0 marks an empty slot.
  struct Slot {
    std::uint32_t tag;
    std::uint32_t number;
  };
  using SlotAllocator = PoolAllocator<Slot>;

  explicit Map(const Allocator& allocator)
      : allocator_(allocator), index_(SlotAllocator(allocator)) {}

  static constexpr std::size_t CHUNK = 256;  // items made at a time
  static constexpr std::size_t BUFFERED = 1024;
  static constexpr std::size_t RUNS_MERGED = 16;
  static constexpr int FIRST_SLOT_BITS = 4;
  static constexpr int DIGIT_BITS = 11;

  bool isLast(std::uint64_t rank) const {
    return last_ != nullptr && orderRank(last_->first) == rank;
  }

  Item& item(std::size_t number) const { return chunks_[number / CHUNK][number % CHUNK]; }

  // Room for one more item, in a new chunk when the last is full.
  Item* newItem() {
    if (count_ == chunks_.size() * CHUNK) {
      chunks_.reserve(chunks_.size() + 1);
      chunks_.push_back(allocator_.allocate(CHUNK));
    }
    return &chunks_[count_ / CHUNK][count_ % CHUNK];
  }

  const Item* find(std::uint64_t rank) const {
    if (index_.empty())
      return nullptr;
    const std::uint64_t hash = hashOf(rank);
    const auto tag = static_cast<std::uint32_t>(hash);
    for (std::size_t slot = hash >> shift_;; slot = (slot + 1) & (index_.size() - 1)) {
      const Slot& at = index_[slot];
      if (at.number == 0)
        return nullptr;
      if (at.tag == tag) {
        const Item& found = item(at.number - 1);
        if (orderRank(found.first) == rank)
          return &found;
      }
    }
  }

  const Item* add(const Key& key, std::uint64_t rank) {
    // A value that takes a pool gets this map's.
    if (buffer_.capacity() < BUFFERED)
      buffer_.reserve(BUFFERED);
    if (2 * (count_ + 1) > index_.size())
      growIndex(count_ + 1);
    Item* made;
    if constexpr (requires(Pool * pool) { Value(PoolAllocator<int>(pool)); }) {
      made = new (newItem()) Item(std::piecewise_construct, std::forward_as_tuple(key),
                                  std::forward_as_tuple(PoolAllocator<int>(allocator_)));
    } else {
      made = new (newItem())
          Item(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
    }
    const auto number = static_cast<std::uint32_t>(count_++);
    placeInIndex(hashOf(rank), number);
    buffer_.push_back({rank, number});
    if (buffer_.size() >= BUFFERED)
      sortBuffer();
    return made;
  }

  // The buffer becomes a run, and the shortest runs are merged while there are enough of them.
  void sortBuffer() {
    sortByRank(buffer_);
    runs_.push_back(std::move(buffer_));
    buffer_ = {};
    for (;;) {
      const std::size_t length = runs_.back().size();
      std::size_t alike = 0;
      while (alike < runs_.size() && runs_[runs_.size() - 1 - alike].size() == length)
        alike++;
      if (alike < RUNS_MERGED)
        return;
      const std::size_t first = runs_.size() - RUNS_MERGED;
      std::vector<Entry> merged;
      merged.reserve(length * RUNS_MERGED);
      for (std::size_t run = first; run < runs_.size(); run++)
        merged.insert(merged.end(), runs_[run].begin(), runs_[run].end());
      sortByRank(merged);
      runs_.resize(first);
      runs_.push_back(std::move(merged));
    }
  }

  // Sorts entries by rank, a digit at a time from the lowest (each pass keeping the order of the
  // one before), and only over the bits in which the ranks differ.
  static void sortByRank(std::vector<Entry>& entries) {
    std::uint64_t any = 0, all = ~std::uint64_t{0};
    for (const Entry& entry : entries) {
      any |= entry.rank;
      all &= entry.rank;
    }
    std::uint64_t differing = any ^ all;
    std::vector<Entry> sorted(entries.size());
    std::vector<std::size_t> starts(std::size_t{1} << DIGIT_BITS);
    constexpr std::uint64_t DIGIT = (std::uint64_t{1} << DIGIT_BITS) - 1;
    while (differing != 0) {
      const int shift = std::countr_zero(differing);
      std::fill(starts.begin(), starts.end(), 0);
      for (const Entry& entry : entries)
        starts[(entry.rank >> shift) & DIGIT]++;
      std::size_t start = 0;
      for (std::size_t& count : starts)
        start += std::exchange(count, start);
      for (const Entry& entry : entries)
        sorted[starts[(entry.rank >> shift) & DIGIT]++] = entry;
      entries.swap(sorted);
      differing &= shift + DIGIT_BITS >= 64 ? 0 : ~std::uint64_t{0} << (shift + DIGIT_BITS);
    }
  }

  // Fibonacci hashing: the top bits, which pick the slot, depend on every bit of the rank, and
  // two ranks never hash alike.
  static std::uint64_t hashOf(std::uint64_t rank) { return rank * 0x9E3779B97F4A7C15u; }

  void placeInIndex(std::uint64_t hash, std::uint32_t number) {
    std::size_t slot = hash >> shift_;
    while (index_[slot].number != 0)
      slot = (slot + 1) & (index_.size() - 1);
    index_[slot] = {static_cast<std::uint32_t>(hash), number + 1};
  }

  // Makes the table large enough for keys keys at most half full, growing it four times at a
  // time, and places every key anew. Right after growing it is at most an eighth full: growing
  // four times at once rather than two places each key anew half as often, and keeps the probes
  // short.
  void growIndex(std::size_t keys) {
    int bits = index_.empty() ? FIRST_SLOT_BITS : 64 - shift_;
    while ((std::size_t{1} << bits) < 2 * keys)
      bits += 2;
    shift_ = 64 - bits;
    index_.assign(std::size_t{1} << bits, Slot{0, 0});
    // The ranks are read from the order's entries, one after another, not from the items.
    for (const std::vector<Entry>& run : runs_) {
      for (const Entry& entry : run)
        placeInIndex(hashOf(entry.rank), entry.number);
    }
    for (const Entry& entry : buffer_)
      placeInIndex(hashOf(entry.rank), entry.number);
  }

  // The order and the index made anew for the items, after they were copied here.
  void rebuild() {
    clearIndexes();
    if (count_ == 0)
      return;
    std::vector<Entry> all;
    all.reserve(count_);
    for (std::size_t number = 0; number < count_; number++)
      all.push_back({orderRank(item(number).first), static_cast<std::uint32_t>(number)});
    sortByRank(all);
    runs_.push_back(std::move(all));
    growIndex(count_);
  }

  void clearIndexes() {
    runs_.clear();
    buffer_.clear();
    index_.clear();
    shift_ = 64;
    last_ = nullptr;
  }

  Allocator allocator_;
  // The items, CHUNK to a chunk in the order they came: none moves or goes while the map lives.
  std::vector<Item*> chunks_;
  std::size_t count_ = 0;
  std::vector<std::vector<Entry>> runs_;  // each sorted by rank, the longest first
  std::vector<Entry> buffer_;             // in the order added, all newer than the runs
  std::vector<Slot, SlotAllocator> index_;
  int shift_ = 64;  // a rank's hash shifted right by this many bits is its first slot
  // The item that the last look-up found.
  mutable const Item* last_ = nullptr;
};

// A set of plain values kept sorted in one array: a membership test is a binary search, and an
// insertion moves the larger values up one place. The sets it is made for hold a few tens of
// values at most, and most hold one or two, which it keeps inside itself without allocating.
template <typename T>
class Set {
  static_assert(std::is_trivial_v<T>, "a Set keeps plain values, copied as they are");

 public:
  Set() = default;
  explicit Set(Pool& pool) : allocator_(&pool) {}
  // A set that takes its memory where allocator takes it (the pool of the map that holds it).
  template <typename U>
  explicit Set(const PoolAllocator<U>& allocator) : allocator_(allocator) {}
  Set(const Set& other) : allocator_(other.allocator_) {
    reserve(other.size_);
    std::copy(other.values(), other.values() + other.size_, values());
    size_ = other.size_;
  }
  Set(Set&& other) noexcept
      : size_(other.size_), capacity_(other.capacity_), allocator_(other.allocator_) {
    storage_ = other.storage_;
    other.size_ = 0;
    other.capacity_ = INSIDE;
  }
  Set& operator=(Set other) noexcept {
    std::swap(storage_, other.storage_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    std::swap(allocator_, other.allocator_);
    return *this;
  }
  ~Set() { release(); }

  bool contains(const T& value) const {
    return std::binary_search(values(), values() + size_, value);
  }
  void add(const T& value) {
    const int at = static_cast<int>(std::lower_bound(values(), values() + size_, value) - values());
    if (at < size_ && !(value < values()[at]))
      return;
    reserve(size_ + 1);
    T* items = values();
    std::copy_backward(items + at, items + size_, items + size_ + 1);
    items[at] = value;
    size_++;
  }
  int size() const { return size_; }
  bool isEmpty() const { return size_ == 0; }

 private:
  // As many values as fit in the room a pointer to more would take, twice over.
  static constexpr int INSIDE = std::max<int>(1, 2 * sizeof(T*) / sizeof(T));

  bool inside() const { return capacity_ == INSIDE; }
  T* values() { return inside() ? storage_.inside : storage_.outside; }
  const T* values() const { return inside() ? storage_.inside : storage_.outside; }

  void reserve(int count) {
    if (count <= capacity_)
      return;
    int capacity = capacity_;
    while (capacity < count)
      capacity *= 2;
    T* grown = allocator_.allocate(static_cast<std::size_t>(capacity));
    std::copy(values(), values() + size_, grown);
    release();
    storage_.outside = grown;
    capacity_ = capacity;
  }
  void release() {
    if (!inside())
      allocator_.deallocate(storage_.outside, static_cast<std::size_t>(capacity_));
  }

  union Storage {
    T inside[INSIDE];
    T* outside;
  } storage_{};
  int size_ = 0;
  int capacity_ = INSIDE;
  PoolAllocator<T> allocator_;
};

}  // namespace kit
