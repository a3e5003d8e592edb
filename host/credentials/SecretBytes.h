#pragma once

#include "app/SecureWipe.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace tovik::credentials {

// An allocator that overwrites memory with zeros before giving it back, so every buffer that held
// the token (including the ones a vector leaves behind when it grows) is wiped on release.
template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept
    {
        secureWipe(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <typename U>
    bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
};

using SecretBytes = std::vector<unsigned char, WipingAllocator<unsigned char>>;
using SecretUtf16 = std::vector<char16_t, WipingAllocator<char16_t>>;

}
