/*
 * Composes the Turtle documents of an LV2 bundle as strings and then writes them to disk.
 * MakeLv2Turtle walks the variants of the class description; for each one Plugin builds an
 * Lv2PortMap and takes the port indices and symbols from it. Presets comes last, because it
 * changes the plug-in object and appends its own entries to the manifest. All text exists in
 * memory before WriteLv2Turtle opens a file, so a description that throws leaves the bundle as it
 * was.
 */
#include "framework/lv2/lv2_turtle.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string_view>

#include "framework/lv2/lv2_port_map.h"
#include "framework/lv2/lv2_uris.h"

namespace olvenna {

namespace {

// Turtle files are parsed separately, so each document begins with this whole block, used or not.
// A prefix that the code below starts to use must be declared here, or the file no longer parses.
constexpr std::string_view kPrefixes =
    "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts:   <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix bufsz:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix param:  <http://lv2plug.in/ns/ext/parameters#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix pset:   <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state:  <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix xsd:    <http://www.w3.org/2001/XMLSchema#> .\n\n";

// Packs three bytes into 24 bits and writes them as four digits of six bits. Missing bytes at the
// end count as zero bits and their digits become '='. The single byte 0x4D gives n = 0x4D0000,
// digits 19 and 16, so "TQ==". Empty input gives an empty string.
std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t n = std::uint32_t(bytes[i]) << 16 |
                            (i + 1 < bytes.size() ? std::uint32_t(bytes[i + 1]) << 8 : 0) |
                            (i + 2 < bytes.size() ? std::uint32_t(bytes[i + 2]) : 0);
    s += kDigits[(n >> 18) & 63];
    s += kDigits[(n >> 12) & 63];
    s += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    s += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return s;
}

// Nothing is escaped here, so the text must already be valid inside angle brackets. A bare file
// name becomes a reference relative to the Turtle file that holds it.
std::string Uri(std::string_view uri) { return "<" + std::string(uri) + ">"; }

// Escapes the two characters that would end or distort a short Turtle string: a"b comes out as
// "a\"b". Line breaks pass through unchanged, and this form of literal may not contain them.
std::string Literal(std::string_view text) {
  std::string s = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') s += '\\';
    s += c;
  }
  return s + "\"";
}

// The cast matters: std::tolower is undefined for negative values, which a plain char holds for
// non-ASCII bytes where it is signed.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The LV2 unit a parameter's label names, if LV2 has one.
std::string_view UnitOf(std::string_view label) {
  struct Known {
    std::string_view label, unit;
  };
  // Labels here must be lower case, since the search key is lowered first: "dB" becomes "db" and
  // matches. The whole label has to match. The right-hand names are completed by the units: prefix
  // in ControlPort.
  static constexpr Known kKnown[] = {
      {"ms", "ms"},
      {"s", "s"},
      {"sec", "s"},
      {"db", "db"},
      {"hz", "hz"},
      {"khz", "khz"},
      {"%", "pc"},
      {"percent", "pc"},
      {"m", "m"},
      {"meters", "m"},
      {"metres", "m"},
      {"cents", "cent"},
      {"semitones", "semitone12TET"},
      {"bpm", "bpm"},
  };
  const std::string key = Lower(label);
  for (const Known& k : kKnown)
    if (k.label == key) return k.unit;
  // An empty result makes ControlPort leave the unit out.
  return {};
}

// The callback is optional; without one, no parameter counts as a menu.
std::vector<std::string> MenuEntries(const Lv2ClassDescription& d, int index) {
  return d.mMenuEntries ? d.mMenuEntries(index) : std::vector<std::string>{};
}

// Returns the inside of one port's brackets; Plugin adds the brackets. The text up to lv2:maximum
// ends without a semicolon, and whatever follows brings its own leading " ;", so the last property
// has none trailing.
std::string ControlPort(const Lv2ClassDescription& d, const IParam& p, const Lv2PortMap::Control& c,
                        std::uint32_t index) {
  std::string s = "\t\ta lv2:InputPort, lv2:ControlPort ;\n";
  s += "\t\tlv2:index " + std::to_string(index) + " ;\n";
  s += "\t\tlv2:symbol " + Literal(c.mSymbol) + " ;\n";
  s += "\t\tlv2:name " + Literal(p.GetName()) + " ;\n";
  s += "\t\tlv2:default " + TurtleNumber(p.GetDefault()) + " ;\n";
  s += "\t\tlv2:minimum " + TurtleNumber(p.GetMin()) + " ;\n";
  s += "\t\tlv2:maximum " + TurtleNumber(p.GetMax());
  const std::vector<std::string> menu = MenuEntries(d, c.mParam);
  // Tested before the menu, so a bool is a toggle even if entries exist for it.
  if (p.GetKind() == IParam::Kind::kBool) {
    s += " ;\n\t\tlv2:portProperty lv2:integer, lv2:toggled";
  } else if (!menu.empty()) {
    s += " ;\n\t\tlv2:portProperty lv2:integer, lv2:enumeration ;\n\t\tlv2:scalePoint ";
    for (std::size_t i = 0; i < menu.size(); ++i) {
      if (i > 0) s += " ,\n\t\t\t";
      // Entry i stands for the value minimum + i: with a minimum of 0, three entries get 0.0, 1.0
      // and 2.0. The order of the entries is therefore part of their meaning.
      s += "[ rdfs:label " + Literal(menu[i]) + " ; rdf:value " + TurtleNumber(p.GetMin() + double(i)) + " ]";
    }
  } else {
    if (p.IsInteger()) s += " ;\n\t\tlv2:portProperty lv2:integer";
    if (const std::string_view unit = UnitOf(p.GetLabel()); !unit.empty())
      s += " ;\n\t\tunits:unit units:" + std::string(unit);
  }
  return s + "\n";
}

std::string Plugin(const Lv2ClassDescription& d, const Lv2Variant& v, const IPlugBase& plug) {
  // A variant has as many outputs as inputs, so one number is asked for both sides.
  if (!plug.IsChannelIOAllowed(v.mChannels, v.mChannels))
    throw std::invalid_argument("variant \"" + std::string(v.mUriSuffix) +
                                "\": the plug-in has no such channel count");
  const Lv2PortMap ports(plug, v.mChannels);
  std::string s = Uri(Lv2PluginUri(d, v)) + "\n";
  s += "\ta lv2:Plugin, lv2:" + std::string(d.mPluginClass) + " ;\n";
  s += "\tdoap:name " + Literal(v.mName) + " ;\n";
  if (!d.mLicense.empty()) s += "\tdoap:license " + Uri(d.mLicense) + " ;\n";
  s += "\tlv2:project " + Uri(d.mBaseUri) + " ;\n";
  s += "\tlv2:minorVersion " + std::to_string(d.mMinorVersion) + " ;\n";
  s += "\tlv2:microVersion " + std::to_string(d.mMicroVersion) + " ;\n";
  // Nothing required: every host can load it, lv2apply and lv2proc too.
  s += "\tlv2:optionalFeature lv2:hardRTCapable, urid:map, opts:options, bufsz:boundedBlockLength ;\n";
  s += "\topts:supportedOption bufsz:nominalBlockLength, bufsz:maxBlockLength ;\n";
  s += "\tlv2:extensionData state:interface ;\n";
  if (d.mCreateEditor) s += "\tui:ui " + Uri(Lv2UiUri(d)) + " ;\n";
  s += "\tlv2:port [\n";
  const bool mono = v.mChannels == 1;
  // Mono ports are plain "in" and "Input". With more channels the first two are "in_l" and "in_r"
  // ("Input L", "Input R"), and from there they count from one: ch 2 is "in_3", "Input 3".
  auto audio = [&](bool input, int ch) {
    const char* side[] = {"l", "r"};
    const std::string tail = mono ? "" : (ch < 2 ? std::string("_") + side[ch] : "_" + std::to_string(ch + 1));
    const std::string nameTail = mono ? ""
                                      : (ch < 2 ? std::string(ch == 0 ? " L" : " R") : " " + std::to_string(ch + 1));
    std::string a = "\t\ta lv2:AudioPort, " + std::string(input ? "lv2:InputPort" : "lv2:OutputPort") + " ;\n";
    a += "\t\tlv2:index " + std::to_string(input ? ports.AudioIn(ch) : ports.AudioOut(ch)) + " ;\n";
    a += "\t\tlv2:symbol " + Literal((input ? "in" : "out") + tail) + " ;\n";
    a += "\t\tlv2:name " + Literal((input ? "Input" : "Output") + nameTail) + "\n";
    return a;
  };
  // Filled in the index order of Lv2PortMap. The indices written come from the map, so a port
  // added there needs its entry here at the same place.
  std::vector<std::string> list;
  for (int ch = 0; ch < v.mChannels; ++ch) list.push_back(audio(true, ch));
  for (int ch = 0; ch < v.mChannels; ++ch) list.push_back(audio(false, ch));
  // The default of 1 means the plug-in processes unless the host says otherwise.
  list.push_back("\t\ta lv2:InputPort, lv2:ControlPort ;\n\t\tlv2:index " + std::to_string(ports.EnabledPort()) +
                 " ;\n\t\tlv2:symbol " + Literal(Lv2PortMap::kEnabledSymbol) +
                 " ;\n\t\tlv2:name \"Enabled\" ;\n\t\tlv2:designation lv2:enabled ;\n"
                 "\t\tlv2:default 1 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n"
                 "\t\tlv2:portProperty lv2:integer, lv2:toggled\n");
  // An output, so it has no default. The range ends at kMaxBlockSize, counted in frames.
  list.push_back("\t\ta lv2:OutputPort, lv2:ControlPort ;\n\t\tlv2:index " + std::to_string(ports.LatencyPort()) +
                 " ;\n\t\tlv2:symbol " + Literal(Lv2PortMap::kLatencySymbol) +
                 " ;\n\t\tlv2:name \"Latency\" ;\n\t\tlv2:designation lv2:latency ;\n"
                 "\t\tlv2:minimum 0 ;\n\t\tlv2:maximum " +
                 std::to_string(IPlugBase::kMaxBlockSize) +
                 " ;\n\t\tlv2:portProperty lv2:integer, pprops:notOnGUI ;\n\t\tunits:unit units:frame\n");
  // The host sets this from its own render mode, hence the hints to keep it off generic interfaces
  // and out of automation.
  list.push_back("\t\ta lv2:InputPort, lv2:ControlPort ;\n\t\tlv2:index " + std::to_string(ports.FreewheelPort()) +
                 " ;\n\t\tlv2:symbol " + Literal(Lv2PortMap::kFreewheelSymbol) +
                 " ;\n\t\tlv2:name \"Freewheel\" ;\n\t\tlv2:designation lv2:freeWheeling ;\n"
                 "\t\tlv2:default 0 ;\n\t\tlv2:minimum 0 ;\n\t\tlv2:maximum 1 ;\n"
                 "\t\tlv2:portProperty lv2:integer, lv2:toggled, pprops:notOnGUI, pprops:notAutomatic\n");
  const auto controls = ports.Controls();
  for (std::size_t k = 0; k < controls.size(); ++k)
    list.push_back(ControlPort(d, *plug.GetParam(controls[k].mParam), controls[k], ports.ControlPort(k)));
  // The first port follows the "lv2:port [" already written; later ones are preceded by "] , [",
  // and the return closes the last.
  for (std::size_t i = 0; i < list.size(); ++i) s += (i > 0 ? "\t] , [\n" : "") + list[i];
  return s + "\t] .\n";
}

// Recalls presets one after another and reads the values back from the plug-in object. Each preset
// gets one entry per variant here, and a short one in the manifest, where hosts discover it.
std::string Presets(const Lv2ClassDescription& d, IPlugBase& plug, std::string& manifest) {
  std::string s;
  std::set<std::string> uris;
  for (int i = 0; i < plug.NPresets(); ++i) {
    // A preset that cannot be recalled appears in neither file.
    if (!plug.RestorePreset(i)) continue;
    const std::string_view name = plug.GetPresetName(i);
    std::vector<std::uint8_t> chunk;
    // Taken once per preset; the same bytes go under the state key of each variant.
    plug.SerializeState(chunk);
    for (const Lv2Variant& v : d.mVariants) {
      const Lv2PortMap ports(plug, v.mChannels);
      const std::string uri = Uri(Lv2PresetUri(d, v, name));
      // Different names can give the same slug: "Hall Large" and "Hall-large" both end in
      // "hall-large". Two presets under one URI would merge into one resource, so this stops the
      // build.
      if (!uris.insert(uri).second)
        throw std::invalid_argument("preset \"" + std::string(name) + "\" has no URI of its own: rename it");
      manifest += uri + "\n\ta pset:Preset ;\n\tlv2:appliesTo " + Uri(Lv2PluginUri(d, v)) +
                  " ;\n\trdfs:seeAlso <presets.ttl> .\n\n";
      s += uri + "\n\ta pset:Preset ;\n\tlv2:appliesTo " + Uri(Lv2PluginUri(d, v)) + " ;\n";
      s += "\trdfs:label " + Literal(name) + " ;\n\tlv2:port [\n";
      const auto controls = ports.Controls();
      for (std::size_t k = 0; k < controls.size(); ++k) {
        if (k > 0) s += "\t] , [\n";
        // Values are tied to symbols, not indices, so a renamed parameter changes what its presets
        // refer to.
        s += "\t\tlv2:symbol " + Literal(controls[k].mSymbol) + " ;\n\t\tpset:value " +
             TurtleNumber(plug.GetParam(controls[k].mParam)->Value()) + "\n";
      }
      // The whole state too, as hosts save it: a host that recalls the
      // preset through lilv restores it before it runs, and hears the
      // preset's response from the first sample.
      s += "\t] ;\n\tstate:state [\n\t\t" + Uri(Lv2StateKeyUri(d, v)) + " \"" + Base64(chunk) +
           "\"^^xsd:base64Binary\n\t] .\n\n";
    }
  }
  return s;
}

// Lv2Ui::Open fails without a parent window, so ui:parent is required; it does without touch,
// resize and instance access, so those are optional.
std::string UiDescription(const Lv2ClassDescription& d) {
  std::string s = Uri(Lv2UiUri(d)) + "\n\ta ui:X11UI ;\n";
  s += "\tlv2:binary " + Uri(d.mBinary) + " ;\n";
  s += "\tlv2:requiredFeature ui:idleInterface, ui:parent ;\n";
  s += "\tlv2:optionalFeature ui:resize, ui:touch, ui:noUserResize, urid:map, opts:options,\n"
       "\t\t<http://lv2plug.in/ns/ext/instance-access> ;\n";
  s += "\tlv2:extensionData ui:idleInterface ;\n";
  s += "\topts:supportedOption ui:scaleFactor, param:sampleRate .\n";
  return s;
}

// The check comes after close(), because buffered text may reach the disk only then; testing
// earlier would miss a full disk. A file that failed to open is caught by the same test.
void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// Without a precision, std::to_chars gives the shortest digits that read back exactly, in any
// locale. Fixed notation avoids an exponent, which Turtle would read as a double instead of a
// decimal.
std::string TurtleNumber(double value) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  std::string s(buf, ec == std::errc() ? end : buf);
  // Has to precede the next step: -0.0 prints as "-0", becomes "0" and ends as "0.0".
  if (s == "-0") s = "0";
  // Without a point Turtle would read an integer: 10 prints as "10" and becomes "10.0".
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

// The project the plug-ins belong to: who makes them.
std::string Project(const Lv2ClassDescription& d) {
  std::string s = Uri(d.mBaseUri) + "\n\ta doap:Project ;\n";
  // The project takes the name of the first variant, so the order of the variants matters here.
  s += "\tdoap:name " + Literal(d.mVariants.empty() ? std::string_view() : d.mVariants.front().mName) + " ;\n";
  s += "\tdoap:maintainer [\n\t\ta foaf:Person ;\n\t\tfoaf:name " + Literal(d.mMaintainer);
  if (!d.mHomepage.empty()) s += " ;\n\t\tfoaf:homepage " + Uri(d.mHomepage);
  if (!d.mEmail.empty()) s += " ;\n\t\tfoaf:mbox " + Uri("mailto:" + std::string(d.mEmail));
  return s + "\n\t] .\n\n";
}

Lv2Turtle MakeLv2Turtle(const Lv2ClassDescription& d, IPlugBase& plug) {
  Lv2Turtle t;
  const std::string stem(d.mTurtleStem);
  t.mManifest = std::string(kPrefixes);
  t.mPlugins = std::string(kPrefixes) + Project(d);
  for (const Lv2Variant& v : d.mVariants) {
    // The manifest only says where to look; the details stay in the file named by seeAlso. That
    // name must match the one WriteLv2Turtle builds from the same stem.
    t.mManifest += Uri(Lv2PluginUri(d, v)) + "\n\ta lv2:Plugin ;\n\tlv2:binary " + Uri(d.mBinary) +
                   " ;\n\trdfs:seeAlso " + Uri(stem + ".ttl") + " .\n\n";
    t.mPlugins += Plugin(d, v, plug) + "\n";
    // The key the plug-in stores its state under, in hosts' saved states
    // and in the presets.
    t.mPlugins += Uri(Lv2StateKeyUri(d, v)) + "\n\ta rdf:Property ;\n\trdfs:label " +
                  Literal(std::string(v.mName) + " state") +
                  " ;\n\trdfs:comment \"Every parameter value and the bypass, as the plug-in stores them.\" .\n\n";
  }
  if (d.mCreateEditor) {
    t.mManifest += Uri(Lv2UiUri(d)) + "\n\ta ui:X11UI ;\n\tlv2:binary " + Uri(d.mBinary) + " ;\n\trdfs:seeAlso " +
                   Uri(stem + "_ui.ttl") + " .\n\n";
    t.mUi = std::string(kPrefixes) + UiDescription(d);
  }
  // Presets also extends the manifest through its reference argument, so t.mManifest is complete
  // only after this call.
  t.mPresets = std::string(kPrefixes) + Presets(d, plug, t.mManifest);
  return t;
}

void WriteLv2Turtle(const Lv2ClassDescription& d, const Lv2Turtle& turtle, const std::filesystem::path& bundle) {
  const std::string stem(d.mTurtleStem);
  WriteFile(bundle / "manifest.ttl", turtle.mManifest);
  WriteFile(bundle / (stem + ".ttl"), turtle.mPlugins);
  WriteFile(bundle / "presets.ttl", turtle.mPresets);
  // Empty text means there is no editor; the manifest then names no such file either.
  if (!turtle.mUi.empty()) WriteFile(bundle / (stem + "_ui.ttl"), turtle.mUi);
}

}  // namespace olvenna
