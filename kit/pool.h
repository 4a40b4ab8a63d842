// A pool of memory for containers that only grow and are dropped all at once: it hands out
// pieces of large blocks one after another and frees nothing until it is destroyed, when it
// frees every block together. Its owner keeps it alive longer than the containers that use it.
// PoolAllocator is the allocator the kit's containers take it through; one made without a pool
// uses the ordinary heap.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace kit {

class Pool {
 public:
  Pool() = default;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() {
    for (void* block : blocks_)
      ::operator delete(block);
  }

  // bytes of memory aligned to alignment (a power of two, at most that of std::max_align_t).
  void* take(std::size_t bytes, std::size_t alignment) {
    std::size_t at = (used_ + alignment - 1) & ~(alignment - 1);
    if (at + bytes > size_) {
      // Each block is twice the one before, so a pool that grows large makes few of them.
      size_ = std::max(bytes, std::min(size_ * 2, LARGEST_BLOCK));
      size_ = std::max(size_, FIRST_BLOCK);
      blocks_.reserve(blocks_.size() + 1);
      next_ = static_cast<std::byte*>(::operator new(size_));
      blocks_.push_back(next_);
      at = 0;
    }
    used_ = at + bytes;
    return next_ + at;
  }

 private:
  static constexpr std::size_t FIRST_BLOCK = 4096;
  static constexpr std::size_t LARGEST_BLOCK = std::size_t{1} << 22;

  std::vector<void*> blocks_;
  std::byte* next_ = nullptr;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

template <typename T>
class PoolAllocator {
 public:
  using value_type = T;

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
