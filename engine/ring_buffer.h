#pragma once
// Wrap-around access to ring buffers: `capacity` elements, positions in
// [0, capacity). A run may cross the end of the ring any number of times;
// each function visits it as contiguous pieces, so the loops inside stay
// plain array loops the compiler vectorises.
//
// Every function is [any-thread] (tags: framework/thread_contract.h): plain
// loops over the caller's memory, real-time safe; the audio callback's rings
// use them.

#include <algorithm>
#include <cstdint>

namespace olvenna {

// `pos` moved by `delta` (either sign) and wrapped into [0, capacity).
inline int32_t RingWrap(int64_t pos, int32_t capacity) {
  const int64_t p = pos % capacity;
  return static_cast<int32_t>(p < 0 ? p + capacity : p);
}

// Calls f(ringPos, offset, count) for each contiguous piece of the n
// elements from `pos` on: ring[ringPos + i] pairs with element offset + i.
template <typename F>
void ForEachRingRun(int32_t capacity, int32_t pos, int64_t n, F&& f) {
  for (int64_t offset = 0; offset < n;) {
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(n - offset, capacity - pos));
    f(pos, offset, count);
    offset += count;
    pos += count;
    if (pos == capacity) pos = 0;
  }
}

// ring[pos …] = src[0 … n), converting the element type.
template <typename R, typename S>
void RingWrite(R* ring, int32_t capacity, int32_t pos, const S* src, int64_t n) {
  ForEachRingRun(capacity, pos, n,
                 [&](int32_t p, int64_t o, int32_t c) { std::copy(src + o, src + o + c, ring + p); });
}

// dst[0 … n) = ring[pos …], converting the element type.
template <typename R, typename D>
void RingRead(const R* ring, int32_t capacity, int32_t pos, D* dst, int64_t n) {
  ForEachRingRun(capacity, pos, n,
                 [&](int32_t p, int64_t o, int32_t c) { std::copy(ring + p, ring + p + c, dst + o); });
}

// ring[pos …] += src[0 … n).
template <typename T>
void RingAdd(T* ring, int32_t capacity, int32_t pos, const T* src, int64_t n) {
  ForEachRingRun(capacity, pos, n, [&](int32_t p, int64_t o, int32_t c) {
    for (int32_t i = 0; i < c; ++i) ring[p + i] += src[o + i];
  });
}

// Exchanges ring[pos …] and buf[0 … n): buf receives what the ring held and
// the ring keeps buf's old contents. With a ring as long as a delay, this is
// the delay line itself: buf comes back delayed by `capacity` elements
// (n may exceed the delay: later pieces read what earlier ones stored).
template <typename T>
void RingSwap(T* ring, int32_t capacity, int32_t pos, T* buf, int64_t n) {
  ForEachRingRun(capacity, pos, n,
                 [&](int32_t p, int64_t o, int32_t c) { std::swap_ranges(ring + p, ring + p + c, buf + o); });
}

}  // namespace olvenna
