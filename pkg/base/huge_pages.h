// Large buffers that are filled once and read in order (an answer's body,
// its decoded tape) fault in one 4 KiB page at a time; asking for
// transparent huge pages turns 512 of those faults into one. Only advice:
// where the kernel has none to give, nothing changes.
#pragma once

#include <cstddef>

namespace qelvo {

// Advises huge pages for the whole 2 MiB blocks inside [data, data + size).
// Small ranges are left alone: they hold no whole block.
void AdviseHugePages(const void* data, size_t size);

}  // namespace qelvo
