#include "engine/mm_global_mem.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace engine {

namespace {

// Each block starts with a header that records its size; the caller's
// pointer lies just past it, aligned for any type.
struct alignas(std::max_align_t) BlockHeader {
    size_t size;
    uint32_t magic;
};
constexpr uint32_t blockMagic = 0x4B4C4D42; // "BMLK"

BlockHeader* headerOf(const void* p) {
    auto* header = reinterpret_cast<BlockHeader*>(const_cast<void*>(p)) - 1;
    assert(header->magic == blockMagic && "not a block of GlobalAllocMem");
    return header;
}

} // namespace

void* GlobalAllocMem(size_t Size) {
    if (Size > SIZE_MAX - sizeof(BlockHeader))
        throw std::bad_alloc();
    void* raw = std::calloc(1, sizeof(BlockHeader) + Size);
    if (!raw)
        throw std::bad_alloc();
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = Size;
    header->magic = blockMagic;
    return header + 1;
}

void GlobalFreeMem(void*& P) {
    if (!P)
        return;
    BlockHeader* header = headerOf(P);
    header->magic = 0;
    std::free(header);
    P = nullptr;
}

void RenewGlobalMem(void*& P, size_t Size) {
    GlobalFreeMem(P);
    P = GlobalAllocMem(Size);
}

size_t GlobalMemSize(const void* P) {
    return P ? headerOf(P)->size : 0;
}

} // namespace engine
