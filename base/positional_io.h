#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// Writes all `size` bytes of `data` at `offset` of `fd`, going on after interrupted and short
// writes: 0, or the errno of the failure (ENOSPC for a write that wrote nothing).
int WriteAllAt(int fd, const char* data, size_t size, uint64_t offset);

// Reads all `size` bytes at `offset` of `fd` into `data`, going on after interrupted and short
// reads: 0, or the errno of the failure (EIO for a file that ends first).
int ReadAllAt(int fd, char* data, size_t size, uint64_t offset);

}  // namespace korvane
