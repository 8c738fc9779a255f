// Copies into and out of a mapped file view that survive the file being cut short by
// another process. Touching a page of a shared mapping past the end of its file raises
// SIGBUS; these calls catch that fault for their own bytes only and report it as a
// failure, the way a guarded access to a mapped view reports an in-page error.
#pragma once

#include <cstddef>

namespace MappedMemory {

// Copies `count` bytes from `source` to `target`, either of which may lie in a mapped view.
// False when a byte could not be reached; the bytes before it may have been copied.
bool Copy(void* target, const void* source, std::size_t count);

// Sets `count` bytes at `target` to `value`; false when a byte could not be reached.
bool Fill(void* target, unsigned char value, std::size_t count);

} // namespace MappedMemory
