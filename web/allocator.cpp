// The page's module is started afresh for every run and ends with it, so
// its memory is never given back: an allocator that only ever hands out
// more is the smallest and fastest there is. The C library's own names are
// defined too (__libc_*), or its allocator would be linked in anyway.
// memcpy, memmove and memset are the bulk memory instructions.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t ALIGNMENT = 16;
constexpr std::size_t PAGE_SIZE = 65536;

// Where the linker ends the module's own data: the heap starts there.
// NOLINTNEXTLINE(bugprone-reserved-identifier): wasm-ld's name
extern "C" unsigned char __heap_base;
std::uintptr_t next_free = 0;
std::uintptr_t heap_end = 0;

void *allocate(std::size_t size) {
    if (next_free == 0) {
        next_free = reinterpret_cast<std::uintptr_t>(&__heap_base);
        heap_end = __builtin_wasm_memory_size(0) * PAGE_SIZE;
    }
    const std::uintptr_t start = (next_free + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
    if (size > SIZE_MAX - start) {
        return nullptr;
    }
    const std::uintptr_t end = start + size;
    if (end > heap_end) {
        const std::size_t pages = (end - heap_end + PAGE_SIZE - 1) / PAGE_SIZE;
        if (__builtin_wasm_memory_grow(0, pages) == SIZE_MAX) {
            return nullptr;
        }
        heap_end += pages * PAGE_SIZE;
    }
    next_free = end;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): an allocator hands out addresses it counts
    return reinterpret_cast<void *>(start);
}

// The size asked for when a block was handed out, kept before it.
std::size_t &recorded_size(void *block) {
    return *(static_cast<std::size_t *>(block) - 2);
}

void *allocate_recorded(std::size_t size) {
    auto *block = static_cast<std::size_t *>(allocate(size + ALIGNMENT));
    if (block == nullptr) {
        return nullptr;
    }
    void *user = block + ALIGNMENT / sizeof(std::size_t);
    recorded_size(user) = size;
    return user;
}

} // namespace

extern "C" {

void *malloc(std::size_t size) {
    return allocate_recorded(size);
}

void free(void * /*block*/) {}

void *calloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size) {
        return nullptr;
    }
    // Memory handed out here is fresh from memory.grow or never used: zero.
    return allocate_recorded(count * size);
}

void *realloc(void *block, std::size_t size) {
    void *moved = allocate_recorded(size);
    if (moved != nullptr && block != nullptr) {
        const std::size_t kept = recorded_size(block);
        __builtin_memcpy(moved, block, kept < size ? kept : size);
    }
    return moved;
}

void *aligned_alloc(std::size_t alignment, std::size_t size) {
    return alignment <= ALIGNMENT ? allocate_recorded(size) : nullptr;
}

int posix_memalign(void **result, std::size_t alignment, std::size_t size) {
    *result = aligned_alloc(alignment, size);
    return *result != nullptr ? 0 : 12; // ENOMEM
}

// The C library's own names for its allocator, which it calls itself.
// NOLINTBEGIN(bugprone-reserved-identifier)
void *__libc_malloc(std::size_t size) {
    return malloc(size);
}

void *__libc_calloc(std::size_t count, std::size_t size) {
    return calloc(count, size);
}

void __libc_free(void *block) {
    free(block);
}
// NOLINTEND(bugprone-reserved-identifier)

// The C library's declarations name the parameters with reserved names.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
void *memcpy(void *target, const void *source, std::size_t count) {
    __builtin_memcpy(target, source, count);
    return target;
}

void *memmove(void *target, const void *source, std::size_t count) {
    __builtin_memmove(target, source, count);
    return target;
}

void *memset(void *target, int value, std::size_t count) {
    __builtin_memset(target, value, count);
    return target;
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
}
