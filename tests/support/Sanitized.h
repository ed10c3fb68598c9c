// Sanitized.h: QUILMO_TEST_SANITIZED is defined in a build under the address
// or thread sanitizer, whose runtime reserves terabytes of address space and
// needs descriptors of its own: tests of address-space and descriptor limits
// skip the limits that leave it no room.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILMO_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILMO_TEST_SANITIZED 1
#endif
#endif
