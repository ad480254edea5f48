/*
 * Gives libsndfile callbacks that work on a byte vector and a position, with the MemoryFile itself
 * as their user pointer. It must therefore outlive the SNDFILE opened on it, and its bytes are
 * complete only after sf_close, which may still rewrite the header.
 */
#include "tools/memory_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace olvenna::cli {
namespace {

sf_count_t MemLength(void* user) { return sf_count_t(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->pos : sf_count_t(m->bytes.size());
  // A position past the end is accepted: a read there gives 0 bytes, and a write fills the gap
  // with zeros.
  if (base + offset < 0) return -1;
  m->pos = base + offset;
  return m->pos;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  const sf_count_t left = std::max<sf_count_t>(0, sf_count_t(m->bytes.size()) - m->pos);
  const sf_count_t n = std::min(count, left);
  if (n > 0) std::memcpy(ptr, m->bytes.data() + m->pos, size_t(n));
  m->pos += n;
  return n;
}

sf_count_t MemWrite(const void* ptr, sf_count_t count, void* user) {
  auto* m = static_cast<MemoryFile*>(user);
  // Grows only when the write passes the end, so patching a header keeps the audio behind it.
  if (size_t(m->pos + count) > m->bytes.size()) m->bytes.resize(size_t(m->pos + count));
  std::memcpy(m->bytes.data() + m->pos, ptr, size_t(count));
  m->pos += count;
  return count;
}

sf_count_t MemTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

SF_VIRTUAL_IO gIo{MemLength, MemSeek, MemRead, MemWrite, MemTell};

}  // namespace

SNDFILE* MemoryFile::OpenForWriting(SF_INFO& info) { return sf_open_virtual(&gIo, SFM_WRITE, &info, this); }

}  // namespace olvenna::cli
