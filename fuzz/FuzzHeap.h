#pragma once
// The heap bytes in use, under AddressSanitizer (YUF_HEAP_BYTES() is defined only there): the
// targets check that reading an input adds no more than a small multiple of its size.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define YUF_HEAP_BYTES() __sanitizer_get_current_allocated_bytes()
#endif
#endif
