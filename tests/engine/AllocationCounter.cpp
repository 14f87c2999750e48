#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// AddressSanitizer and ThreadSanitizer own malloc and operator new: replacing
// them again breaks the link (TSan) or the start (ASan), so a sanitizer build
// counts through the sanitizer's own allocation hooks instead.
#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define TT_COUNT_THROUGH_SANITIZER 1
 #endif
#endif
#if ! defined(TT_COUNT_THROUGH_SANITIZER) && (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__))
 #define TT_COUNT_THROUGH_SANITIZER 1
#endif

#if TT_COUNT_THROUGH_SANITIZER
 #include <sanitizer/allocator_interface.h>
#else
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
}
#endif

namespace
{
std::atomic<bool> counting { false };
std::atomic<std::size_t> count { 0 };

void noteAllocation() noexcept
{
    if (counting.load (std::memory_order_relaxed))
        count.fetch_add (1, std::memory_order_relaxed);
}

#if TT_COUNT_THROUGH_SANITIZER
// Called by the sanitizer's allocator for malloc, calloc, realloc, aligned and
// C++ allocations alike, from whichever thread allocates.
void mallocHook (const volatile void*, std::size_t) { noteAllocation(); }
void freeHook (const volatile void*) {}

void installHooks()
{
    // Installed once; a failure leaves the count at zero, which the test's
    // own check that the counter sees allocations reports.
    static const int installed = __sanitizer_install_malloc_and_free_hooks (mallocHook, freeHook);
    (void) installed;
}
#else
void installHooks() {}

void* allocate (std::size_t size)
{
    noteAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (void* p = __libc_memalign ((std::size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
#endif
} // namespace

namespace allocations
{
void startCounting()
{
    installHooks();
    count = 0;
    counting = true;
}

std::size_t stopCounting()
{
    counting = false;
    return count.load();
}
} // namespace allocations

#if ! TT_COUNT_THROUGH_SANITIZER
// JUCE's heap blocks call malloc directly, so the C allocator is counted too.
extern "C" void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t n, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (n, size);
}

extern "C" void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
#endif
