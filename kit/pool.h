// A pool of memory for containers that only grow and are dropped all at once: it hands out
// pieces of large blocks one after another and frees nothing until it is destroyed, when it
// gives every block back together. Its owner keeps it alive longer than the containers that use
// it. PoolAllocator is the allocator the kit's containers take it through; one made without a
// pool uses the ordinary heap.
//
// The blocks a pool gives back are kept, up to a few megabytes, for the next pool made on the
// same thread: a program that searches again and again (the generator tries thousands of
// puzzles) then reuses memory it has already touched instead of having the system hand it
// fresh pages, and fault them in, every time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace kit {

class Pool {
 public:
  Pool() = default;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() {
    for (const Block& block : blocks_)
      spareBlocks().giveBack(block);
  }

  // bytes of memory aligned to alignment (a power of two, at most that of std::max_align_t).
  void* take(std::size_t bytes, std::size_t alignment) {
    std::size_t at = (used_ + alignment - 1) & ~(alignment - 1);
    if (at + bytes > size_) {
      // Each block is twice the one before, so a pool that grows large makes few of them.
      const std::size_t wanted = std::max({bytes, std::min(size_ * 2, LARGEST_BLOCK), FIRST_BLOCK});
      blocks_.reserve(blocks_.size() + 1);
      const Block block = spareBlocks().take(wanted);
      blocks_.push_back(block);
      next_ = static_cast<std::byte*>(block.start);
      size_ = block.size;
      at = 0;
    }
    used_ = at + bytes;
    return next_ + at;
  }

 private:
  static constexpr std::size_t FIRST_BLOCK = 4096;
  static constexpr std::size_t LARGEST_BLOCK = std::size_t{1} << 22;

  struct Block {
    void* start;
    std::size_t size;
  };

  // The blocks given back by the pools of one thread, smallest first, for its next pools.
  class SpareBlocks {
   public:
    SpareBlocks() = default;
    SpareBlocks(const SpareBlocks&) = delete;
    SpareBlocks& operator=(const SpareBlocks&) = delete;
    ~SpareBlocks() {
      for (const Block& block : blocks_)
        ::operator delete(block.start);
    }

    // The smallest spare block of at least size bytes, or a new one of size bytes.
    Block take(std::size_t size) {
      const auto found = std::lower_bound(blocks_.begin(), blocks_.end(), size,
                                          [](const Block& b, std::size_t s) { return b.size < s; });
      if (found == blocks_.end())
        return {::operator new(size), size};
      const Block block = *found;
      blocks_.erase(found);
      bytes_ -= block.size;
      return block;
    }
    void giveBack(const Block& block) {
      if (bytes_ + block.size > SPARE_BYTES) {
        ::operator delete(block.start);
        return;
      }
      const auto place = std::lower_bound(blocks_.begin(), blocks_.end(), block.size,
                                          [](const Block& b, std::size_t s) { return b.size < s; });
      blocks_.insert(place, block);
      bytes_ += block.size;
    }

   private:
    std::vector<Block> blocks_;
    std::size_t bytes_ = 0;
  };

  static SpareBlocks& spareBlocks() {
    thread_local SpareBlocks spare;
    return spare;
  }

  // What the spare blocks of a thread may hold at most: more than a search of the largest board
  // that can be shown uses, little beside what such a board takes itself.
  static constexpr std::size_t SPARE_BYTES = std::size_t{16} << 20;

  std::vector<Block> blocks_;
  std::byte* next_ = nullptr;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

template <typename T>
class PoolAllocator {
 public:
  using value_type = T;
  // A container's copy, or one moved or swapped into, takes the memory of the one it came from.
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  PoolAllocator() = default;
  explicit PoolAllocator(Pool* pool) : pool_(pool) {}
  template <typename U>
  PoolAllocator(const PoolAllocator<U>& other) : pool_(other.pool()) {}

  T* allocate(std::size_t count) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    if (pool_ != nullptr)
      return static_cast<T*>(pool_->take(count * sizeof(T), alignof(T)));
    return std::allocator<T>().allocate(count);
  }
  // Memory from the pool goes back with the pool.
  void deallocate(T* items, std::size_t count) {
    if (pool_ == nullptr)
      std::allocator<T>().deallocate(items, count);
  }

  Pool* pool() const { return pool_; }

  template <typename U>
  bool operator==(const PoolAllocator<U>& other) const {
    return pool_ == other.pool();
  }

 private:
  Pool* pool_ = nullptr;
};

}  // namespace kit
