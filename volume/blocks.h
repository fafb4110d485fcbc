// A sequence that grows without moving what it holds, for the index's tables: its
// elements lie in blocks (4, 8, 16, ... elements, then 4096 a block), so growing never
// holds two copies at once and references stay valid. An empty one holds no memory and
// moving one moves its table of blocks, so a volume's index is made and handed on
// without an allocation.
#pragma once

#include <bit>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace volume {

template <typename T>
class Blocks {
  public:
    Blocks() = default;
    Blocks(Blocks&& other) noexcept
        : blocks_(std::move(other.blocks_)), size_(std::exchange(other.size_, 0)) {
        other.blocks_.clear();
    }
    Blocks& operator=(Blocks&& other) noexcept {
        if (this != &other) {
            release();
            blocks_ = std::move(other.blocks_);
            other.blocks_.clear();
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;
    ~Blocks() { release(); }

    size_t size() const { return size_; }
    T& operator[](size_t i) {
        Place p = place(i);
        return blocks_[p.block][p.offset];
    }
    const T& operator[](size_t i) const {
        Place p = place(i);
        return blocks_[p.block][p.offset];
    }
    T& back() { return (*this)[size_ - 1]; }

    template <typename... Args>
    T& emplace_back(Args&&... args) {
        Place p = place(size_);
        if (p.block == blocks_.size()) {
            // Room in the table first, so that a block once allocated is always in it.
            if (blocks_.size() == blocks_.capacity()) blocks_.reserve(2 * blocks_.size() + 4);
            blocks_.push_back(std::allocator<T>().allocate(capacity(p.block)));
        }
        T* slot = std::construct_at(blocks_[p.block] + p.offset, std::forward<Args>(args)...);
        ++size_;
        return *slot;
    }
    void push_back(T&& value) { emplace_back(std::move(value)); }

  private:
    static constexpr unsigned kFirstShift = 2, kLastShift = 12;
    static constexpr size_t kGrowing = kLastShift - kFirstShift + 1;  // blocks that double
    static constexpr size_t kInGrowing = ((size_t{1} << kGrowing) - 1) << kFirstShift;

    static size_t capacity(size_t block) {
        return size_t{1} << (block < kGrowing ? kFirstShift + block : kLastShift);
    }
    struct Place {
        size_t block, offset;
    };
    static Place place(size_t i) {
        if (i >= kInGrowing) {
            size_t k = i - kInGrowing;
            return {kGrowing + (k >> kLastShift), k & ((size_t{1} << kLastShift) - 1)};
        }
        // Block b starts at 4 (2^b - 1): past the first 4, the top bit of i + 4 is the
        // block's and the bits below it are the offset.
        size_t j = i + (size_t{1} << kFirstShift);
        unsigned top = static_cast<unsigned>(std::bit_width(j)) - 1;
        return {top - kFirstShift, j - (size_t{1} << top)};
    }
    void release() {
        for (size_t i = 0; i < size_; ++i) std::destroy_at(&(*this)[i]);
        for (size_t b = 0; b < blocks_.size(); ++b)
            std::allocator<T>().deallocate(blocks_[b], capacity(b));
        blocks_.clear();
        size_ = 0;
    }

    std::vector<T*> blocks_;
    size_t size_ = 0;
};

}  // namespace volume
