#pragma once

#include <cstddef>

// Counts heap allocations made by any thread while counting is on. In a plain
// build AllocationCounter.cpp replaces malloc and operator new for the whole
// engine test program; under AddressSanitizer or ThreadSanitizer it counts
// through the sanitizer's allocation hooks.
namespace allocations
{
void startCounting();
std::size_t stopCounting();  // returns the allocations made since startCounting
} // namespace allocations
