// Buffers of a quarter megabyte or more that a fit writes from end to end soon after making them
// (the composite, the kept frames). Written fresh in 4 KiB pages, each such megabyte costs some 250
// page faults, which on a virtual machine weigh as much as the work on it; on Linux they lie in
// transparent huge pages where the system offers them (a 2 MiB page is one fault).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace orvelo {

struct LargeBufferFree {
    void operator()(void* p) const { std::free(p); }
};

template <typename T>
using LargeBuffer = std::unique_ptr<T[], LargeBufferFree>;

// `bytes` left unwritten, rounded up to whole huge pages when it is given them; throws
// std::bad_alloc when there is no room.
void* allocate_large(size_t bytes);

template <typename T>
LargeBuffer<T> make_large_buffer(size_t count) {
    return LargeBuffer<T>(static_cast<T*>(allocate_large(count * sizeof(T))));
}

}  // namespace orvelo
