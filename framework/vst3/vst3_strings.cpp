/*
 * Converts text between UTF-8 and the fixed-size UTF-16 and 8-bit arrays of VST3. CopyToUtf16
 * decodes one code point at a time and writes it as one or two units; Utf16ToUtf8 goes the other
 * way, joining surrogate pairs and encoding each code point as one to four bytes. In both,
 * malformed input turns into U+FFFD and the conversion carries on. CopyToChar8 copies bytes
 * without decoding them.
 */
#include "framework/vst3/vst3_strings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace olvenna {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 character at `pos` and advances past it.
char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07;
  } else {
    return kReplacement;
  }
  for (int i = 0; i < extra; ++i) {
    if (pos >= s.size()) return kReplacement;
    const auto c = static_cast<unsigned char>(s[pos]);
    // The offending byte is not consumed, so the next call starts on it: C3 41 gives U+FFFD and
    // then "A".
    if ((c & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (c & 0x3F);
    ++pos;
  }
  // C0 80 decodes to 0, which is below 0x80, so it becomes U+FFFD rather than a zero unit that
  // would end the UTF-16 text early.
  const bool overlong = (extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

void CopyToUtf16(std::string_view text, Steinberg::char16* dst, std::size_t capacity) {
  if (!dst || capacity == 0) return;
  std::size_t used = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = NextCodePoint(text, pos);
    const std::size_t units = cp >= 0x10000 ? 2 : 1;
    if (used + units >= capacity) break;  // keep room for the terminator
    if (units == 2) {
      // U+1F600 gives v = 0xF600, written as the units 0xD83D and 0xDE00.
      const char32_t v = cp - 0x10000;
      dst[used++] = static_cast<Steinberg::char16>(0xD800 + (v >> 10));
      dst[used++] = static_cast<Steinberg::char16>(0xDC00 + (v & 0x3FF));
    } else {
      dst[used++] = static_cast<Steinberg::char16>(cp);
    }
  }
  // The check in the loop keeps used below capacity, so at least one zero is written here.
  std::fill(dst + used, dst + capacity, Steinberg::char16{0});
}

void CopyToChar8(std::string_view text, Steinberg::char8* dst, std::size_t capacity) {
  if (!dst || capacity == 0) return;
  // One byte is held back for the terminator: "abcdef" with capacity 4 is stored as "abc" and a
  // zero.
  const std::size_t n = std::min(text.size(), capacity - 1);
  std::memcpy(dst, text.data(), n);
  std::memset(dst + n, 0, capacity - n);
}

std::optional<std::string> Utf16ToUtf8(const Steinberg::char16* text, std::size_t capacity) {
  if (!text) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < capacity && text[i] != 0; ++i) {
    char32_t cp = text[i];
    const bool high = cp >= 0xD800 && cp <= 0xDBFF;
    const bool low = cp >= 0xDC00 && cp <= 0xDFFF;
    // An array filled to its end has no terminator, so the look at the second unit is bounded by
    // capacity as well.
    if (high && i + 1 < capacity && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the low unit is then skipped.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
      ++i;
    } else if (high || low) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace olvenna
