#pragma once

#include <cstddef>

// Counts heap allocations made by any thread while counting is on. The
// counting operator new lives in AllocationCounter.cpp and replaces the
// global one for the whole engine test program.
namespace allocations
{
void startCounting();
std::size_t stopCounting();  // returns the allocations made since startCounting
} // namespace allocations
