// moduleinfo.json from a factory. The keys and their order are those hosts
// parse (a key they do not know makes some of them reject the file), the
// strings are UTF-8, and the output is the same for the same module, so
// that bundles built from the same tree are identical.

#include "vst3/moduleinfo/module_info_json.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace olvenna {
namespace {

using namespace Steinberg;

// Unpaired surrogates, which no string of a factory should hold, become
// U+FFFD rather than invalid UTF-8.
std::string Utf8(const char16* text) {
  std::string out;
  for (; *text; ++text) {
    std::uint32_t c = *text;
    // Reading text[1] stays in bounds: *text is not the terminator, so text[1] is at worst the
    // terminator, which fails the low surrogate test.
    if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
      // Each surrogate carries ten bits above 0x10000. For D83D DE00, 0x3D << 10 is 0xF400, plus
      // 0x200 and 0x10000 gives U+1F600. The extra increment below skips the second unit, which
      // would otherwise be read again as unpaired.
      c = 0x10000 + ((c - 0xD800) << 10) + (std::uint32_t(text[1]) - 0xDC00);
      ++text;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    // The lead byte tells the length and each following byte carries six bits: U+00E9 becomes C3
    // A9, and U+1F600 becomes F0 9F 98 80.
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A fixed-size field of a factory's structures, which need not end in a
// zero when full.
template <std::size_t N>
std::string Field(const char8 (&text)[N]) {
  // With no zero in the array, std::find returns text + N and all N characters are kept.
  return std::string(text, std::find(text, text + N, '\0'));
}

// One shape for the three versions of class information, with text already in UTF-8. Classes fills
// it by position, so the order of the members must match its initializer lists.
struct ClassText {
  std::string mCid, mCategory, mName, mVendor, mVersion, mSdkVersion, mSubCategories;
  std::uint32_t mFlags = 0;
  std::int32_t mCardinality = 0;
};

// Asks for the third interface and falls back to the second only without it, so at most one of the
// two pointers is set. The choice is also made per class: when the richer call fails for an index,
// the first version's getClassInfo is tried.
std::vector<ClassText> Classes(IPluginFactory& factory) {
  IPluginFactory2* factory2 = nullptr;
  IPluginFactory3* factory3 = nullptr;
  factory.queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&factory3));
  if (!factory3) factory.queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&factory2));
  std::vector<ClassText> classes;
  for (int32 i = 0; i < factory.countClasses(); ++i) {
    ClassText c;
    PClassInfoW w{};
    PClassInfo2 two{};
    PClassInfo one{};
    if (factory3 && factory3->getClassInfoUnicode(i, &w) == kResultOk) {
      c = {ClassIdText(w.cid), Field(w.category),      Utf8(w.name), Utf8(w.vendor), Utf8(w.version),
           Utf8(w.sdkVersion), Field(w.subCategories), w.classFlags, w.cardinality};
    } else if (factory2 && factory2->getClassInfo2(i, &two) == kResultOk) {
      c = {ClassIdText(two.cid),  Field(two.category),      Field(two.name), Field(two.vendor), Field(two.version),
           Field(two.sdkVersion), Field(two.subCategories), two.classFlags,  two.cardinality};
    } else if (factory.getClassInfo(i, &one) == kResultOk) {
      // The first version has no vendor, versions, subcategories or flags, so these stay empty or
      // 0.
      c = {ClassIdText(one.cid), Field(one.category), Field(one.name), "", "", "", "", 0, one.cardinality};
    } else {
      // A class that no call can describe is left out, so the result can be shorter than
      // countClasses.
      continue;
    }
    classes.push_back(std::move(c));
  }
  // A successful queryInterface hands over a reference, which is given back here; the caller's own
  // reference to the factory is untouched.
  if (factory3) factory3->release();
  if (factory2) factory2->release();
  return classes;
}

// Indented JSON, one member or element a line.
class JsonWriter {
 public:
  // Moves the text out, so call it once, after the last Close.
  std::string Take() { return std::move(mOut) + "\n"; }

  void Open(std::string_view key, char bracket) {
    Key(key);
    mOut += bracket;
    ++mDepth;
    mFirst = true;
  }
  // The depth drops first so that the bracket lines up with the line that opened it. A container
  // with no members closes on the same line, as []. Clearing mFirst then tells the parent that it
  // has a member, so its next one gets a comma.
  void Close(char bracket) {
    --mDepth;
    if (!mFirst) NewLine();
    mOut += bracket;
    mFirst = false;
  }
  void String(std::string_view key, std::string_view value) {
    Key(key);
    Quoted(value);
  }
  void Number(std::string_view key, long long value) {
    Key(key);
    mOut += std::to_string(value);
  }
  void Real(std::string_view key, double value) {
    Key(key);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    mOut += text;
  }
  void Bool(std::string_view key, bool value) {
    Key(key);
    mOut += value ? "true" : "false";
  }

 private:
  // An empty key: an array's element, or the document itself.
  void Key(std::string_view key) {
    // At depth 0 the value is the document itself, which takes no comma, line break or key.
    if (mDepth == 0) return;
    if (!mFirst) mOut += ',';
    mFirst = false;
    NewLine();
    if (!key.empty()) {
      Quoted(key);
      mOut += ": ";
    }
  }
  void NewLine() {
    mOut += '\n';
    mOut.append(std::size_t(2 * mDepth), ' ');
  }
  void Quoted(std::string_view text) {
    mOut += '"';
    // The bytes are read as unsigned so that those of multi-byte UTF-8, 0x80 and up, are not
    // negative, which would send them to the control character branch.
    for (unsigned char c : text) {
      if (c == '"' || c == '\\') {
        mOut += '\\';
        mOut += char(c);
      } else if (c < 0x20) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
        mOut += escaped;
      } else {
        mOut += char(c);
      }
    }
    mOut += '"';
  }

  std::string mOut;
  int mDepth = 0;
  // True while the innermost open container has no member yet.
  bool mFirst = true;
};

}  // namespace

std::string ClassIdText(const TUID id) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    // Without the cast a byte such as 0xF2 could be negative, and the shift would index before the
    // digits. As unsigned it gives 15 and 2, so "F2".
    const auto byte = static_cast<unsigned char>(id[i]);
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

std::string ModuleInfoJson(IPluginFactory& factory, const std::string& moduleName,
                           std::vector<ModuleSnapshot> snapshots) {
  // Zeroed first, so a factory that fills nothing in yields empty strings and false flags.
  PFactoryInfo info{};
  factory.getFactoryInfo(&info);
  const std::vector<ClassText> classes = Classes(factory);
  // Sorted once here, so each class's filtered list below comes out in order; equal scales keep
  // the caller's order.
  std::stable_sort(snapshots.begin(), snapshots.end(),
                   [](const ModuleSnapshot& a, const ModuleSnapshot& b) { return a.mScale < b.mScale; });

  JsonWriter json;
  json.Open("", '{');
  json.String("Name", moduleName);
  json.String("Version", classes.empty() ? "" : classes.front().mVersion);
  json.Open("Factory Info", '{');
  json.String("Vendor", Field(info.vendor));
  json.String("URL", Field(info.url));
  json.String("E-Mail", Field(info.email));
  json.Open("Flags", '{');
  json.Bool("Unicode", (info.flags & PFactoryInfo::kUnicode) != 0);
  json.Bool("Classes Discardable", (info.flags & PFactoryInfo::kClassesDiscardable) != 0);
  json.Bool("Component Non Discardable", (info.flags & PFactoryInfo::kComponentNonDiscardable) != 0);
  json.Close('}');
  json.Close('}');
  json.Open("Compatibility", '[');
  json.Close(']');
  json.Open("Classes", '[');
  for (const ClassText& c : classes) {
    json.Open("", '{');
    json.String("CID", c.mCid);
    json.String("Category", c.mCategory);
    json.String("Name", c.mName);
    json.String("Vendor", c.mVendor);
    json.String("Version", c.mVersion);
    json.String("SDKVersion", c.mSdkVersion);
    json.Open("Sub Categories", '[');
    for (std::size_t start = 0; start < c.mSubCategories.size();) {
      // For "Fx|Reverb" the first end is 2, giving "Fx", and start moves to 3. No further bar is
      // found, so npos is clamped to the size, 9, giving "Reverb"; start becomes 10 and the loop
      // ends. Empty pieces, as in "Fx||Reverb", are skipped.
      std::size_t end = std::min(c.mSubCategories.find('|', start), c.mSubCategories.size());
      if (end > start) json.String("", std::string_view(c.mSubCategories).substr(start, end - start));
      start = end + 1;
    }
    json.Close(']');
    json.Number("Class Flags", c.mFlags);
    json.Number("Cardinality", c.mCardinality);
    json.Open("Snapshots", '[');
    for (const ModuleSnapshot& s : snapshots) {
      // The comparison is exact, so a snapshot whose ID has lower-case digits matches no class and
      // is not listed.
      if (s.mClassId != c.mCid) continue;
      json.Open("", '{');
      json.Real("Scale Factor", s.mScale);
      json.String("Path", s.mPath);
      json.Close('}');
    }
    json.Close(']');
    json.Close('}');
  }
  json.Close(']');
  json.Close('}');
  return json.Take();
}

}  // namespace olvenna
