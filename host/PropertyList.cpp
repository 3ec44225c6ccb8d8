#include "host/PropertyList.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

#include <plist/plist.h>

#include "host/AtomicFile.h"
#include "host/ByteReader.h"
#include "host/Log.h"

namespace host {

PlistNode PlistNode::makeString(std::string text) {
  PlistNode node;
  node.kind = Kind::String;
  node.string = std::move(text);
  return node;
}

PlistNode PlistNode::makeBoolean(bool flag) {
  PlistNode node;
  node.kind = Kind::Boolean;
  node.boolean = flag;
  return node;
}

PlistNode PlistNode::makeInteger(int64_t number) {
  PlistNode node;
  node.kind = Kind::Integer;
  node.integer = number;
  return node;
}

PlistNode PlistNode::makeReal(double number) {
  PlistNode node;
  node.kind = Kind::Real;
  node.real = number;
  return node;
}

PlistNode PlistNode::makeDictionary() {
  PlistNode node;
  node.kind = Kind::Dictionary;
  return node;
}

PlistNode PlistNode::makeArray() {
  PlistNode node;
  node.kind = Kind::Array;
  return node;
}

namespace {

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistHandle = std::unique_ptr<void, PlistFree>;

// ---------------------------------------------------------------------------
// Binary lists: a bounded look at the object graph before the library sees it
// ---------------------------------------------------------------------------
// A binary list is a table of objects that refer to each other by index; the library copies
// an object out once per reference, so a few hundred bytes of shared references can stand for
// billions of nodes, and its reader recurses once per level. This pass walks the references
// (never the expansion), refusing cycles, excess depth and an expanded size over budget.

constexpr char kBinaryMagic[] = "bplist00";
constexpr size_t kTrailerSize = 32;
constexpr char kMalformed[] = "malformed binary property list";

class BinaryGraph {
 public:
  BinaryGraph(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

  // Empty when the list is acceptable, else the reason.
  std::string check() {
    if (!readTrailer()) return kMalformed;
    return walk(topObject_);
  }

 private:
  struct Frame {
    uint64_t object;
    std::vector<uint64_t> children;
    size_t next = 0;
  };
  enum State : uint8_t { kUnseen, kOnPath, kDone };

  // A big-endian number of `width` bytes at `offset`.
  bool readNumber(size_t offset, unsigned width, uint64_t& value) const {
    ByteReader reader(bytes_, size_);
    reader.seek(offset);
    value = reader.readUBE(width);
    return reader.ok();
  }

  bool readTrailer() {
    if (size_ < sizeof(kBinaryMagic) - 1 + kTrailerSize) return false;
    const size_t trailer = size_ - kTrailerSize;
    ByteReader reader(bytes_, size_);
    reader.seek(trailer + 6);
    offsetWidth_ = reader.readU8();
    referenceWidth_ = reader.readU8();
    objectCount_ = reader.readUBE(8);
    topObject_ = reader.readUBE(8);
    tableOffset_ = reader.readUBE(8);
    if (!reader.ok()) return false;
    // Any width from 1 to 8 bytes: writers size offsets to the file (three bytes past 64 KiB).
    auto validWidth = [](unsigned width) { return width >= 1 && width <= 8; };
    if (!validWidth(offsetWidth_) || !validWidth(referenceWidth_)) return false;
    if (objectCount_ == 0 || topObject_ >= objectCount_ || tableOffset_ < 8 || tableOffset_ > trailer)
      return false;
    // The offset table must fit before the trailer; this also bounds the object count by the size.
    if (objectCount_ > (trailer - tableOffset_) / offsetWidth_) return false;
    state_.assign(objectCount_, kUnseen);
    expanded_.assign(objectCount_, 0);
    return true;
  }

  // What the object at `offset` is made of: references to other objects (arrays, sets,
  // dictionaries) or characters (strings); null for the kinds that hold neither.
  struct Layout {
    unsigned type;       // the marker's high nibble
    unsigned unitBytes;  // bytes a character; 0 for containers, whose units are references
    unsigned perEntry;   // references an entry (a dictionary's key and value)
  };
  static const Layout* layoutOf(uint8_t marker) {
    static const Layout kLayouts[] = {
        {0x5, 1, 0},  // ASCII string
        {0x6, 2, 0},  // UTF-16 string
        {0xA, 0, 1},  // array
        {0xC, 0, 1},  // set
        {0xD, 0, 2},  // dictionary
    };
    for (const Layout& layout : kLayouts) {
      if (layout.type == unsigned(marker >> 4)) return &layout;
    }
    return nullptr;
  }

  // The objects an array, set or dictionary refers to (nothing for the other kinds), after
  // checking that a string holds no zero character: the library keeps keys as C strings and
  // asserts on one that is shorter than its length, and no XML list can hold U+0000 either.
  // Null when the object is acceptable, else the reason.
  const char* readObject(uint64_t object, std::vector<uint64_t>& children) const {
    children.clear();
    uint64_t offset = 0;
    if (!readNumber(tableOffset_ + object * offsetWidth_, offsetWidth_, offset)) return kMalformed;
    if (offset < 8 || offset >= tableOffset_) return kMalformed;
    // Objects lie before the offset table: nothing of one may be read past it.
    ByteReader reader(bytes_, tableOffset_);
    reader.seek(offset);
    const uint8_t marker = reader.readU8();
    const Layout* layout = layoutOf(marker);
    if (layout == nullptr) return nullptr;
    uint64_t count = marker & 0x0F;
    if (count == 0x0F) {  // the count follows as an integer object
      const uint8_t countMarker = reader.readU8();
      if ((countMarker >> 4) != 0x1) return kMalformed;
      count = reader.readUBE(size_t{1} << (countMarker & 0x0F));
    }
    if (!reader.ok()) return kMalformed;
    const uint64_t unit =
        layout->unitBytes != 0 ? layout->unitBytes : uint64_t(referenceWidth_) * layout->perEntry;
    if (count > reader.remaining() / unit) return kMalformed;
    if (layout->unitBytes != 0) {
      return holdsZeroCharacter(reader.take(count * unit), count, layout->unitBytes)
                 ? "binary property list holds a string with a zero character"
                 : nullptr;
    }
    children.resize(count * layout->perEntry);
    for (uint64_t& child : children) {
      child = reader.readUBE(referenceWidth_);
      if (child >= objectCount_) return kMalformed;
    }
    return reader.ok() ? nullptr : kMalformed;
  }

  static bool holdsZeroCharacter(const uint8_t* characters, uint64_t count, unsigned unitBytes) {
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* unit = characters + i * unitBytes;
      if (std::all_of(unit, unit + unitBytes, [](uint8_t byte) { return byte == 0; })) return true;
    }
    return false;
  }

  std::string walk(uint64_t top) {
    std::vector<Frame> path;
    path.push_back({top, {}, 0});
    if (const char* problem = readObject(top, path.back().children)) return problem;
    state_[top] = kOnPath;
    while (!path.empty()) {
      Frame& frame = path.back();
      if (frame.next == frame.children.size()) {
        uint64_t total = 1;
        for (uint64_t child : frame.children) total = std::min(total + expanded_[child], kPlistMaxNodes + 1);
        expanded_[frame.object] = total;
        state_[frame.object] = kDone;
        path.pop_back();
        continue;
      }
      const uint64_t child = frame.children[frame.next++];
      if (state_[child] == kDone) continue;
      if (state_[child] == kOnPath) return "binary property list refers to itself";
      if (path.size() >= kPlistMaxDepth) return "property list nested too deeply";
      Frame next{child, {}, 0};
      if (const char* problem = readObject(child, next.children)) return problem;
      state_[child] = kOnPath;
      path.push_back(std::move(next));
    }
    if (expanded_[top] > kPlistMaxNodes) return "binary property list expands past its node budget";
    return "";
  }

  const uint8_t* bytes_;
  size_t size_;
  unsigned offsetWidth_ = 0;
  unsigned referenceWidth_ = 0;
  uint64_t objectCount_ = 0;
  uint64_t topObject_ = 0;
  uint64_t tableOffset_ = 0;
  std::vector<State> state_;        // per object: unseen, on the current path, or finished
  std::vector<uint64_t> expanded_;  // per finished object: nodes it expands to, capped
};

// ---------------------------------------------------------------------------
// XML lists: a look at the nesting before the library builds its tree
// ---------------------------------------------------------------------------
// The library builds and frees its tree recursively, so a list nested a few hundred thousand
// levels deep overflows the stack before any depth check on the finished tree could run. This
// pass follows the element nesting as an XML reader does: comments, CDATA sections, processing
// instructions, declarations and quoted attribute values hide no tags. Tags that do stand
// inside those parts still count as opened (never as closed), so a reader that disagrees about
// where such a part ends can only make the scan stricter, never blind to depth.

// Elements allowed around the deepest container: the <plist> wrapper and one leaf value.
constexpr size_t kXmlMaxElementDepth = kPlistMaxDepth + 2;

struct XmlSkippedPart {
  std::string_view open;
  std::string_view close;
};
constexpr XmlSkippedPart kXmlSkippedParts[] = {
    {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};

// Where the tag that starts at `at` ends (its '>' outside quotes); npos when it does not.
size_t xmlTagEnd(std::string_view xml, size_t at) {
  char quote = 0;
  for (size_t i = at + 1; i < xml.size(); ++i) {
    if (quote != 0) {
      if (xml[i] == quote) quote = 0;
    } else if (xml[i] == '"' || xml[i] == '\'') {
      quote = xml[i];
    } else if (xml[i] == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

// The tags that start inside [from, to): '<' followed by a letter.
size_t xmlTagsWithin(std::string_view xml, size_t from, size_t to) {
  size_t tags = 0;
  for (size_t i = from; i + 1 < std::min(to, xml.size()); ++i) {
    if (xml[i] == '<' && std::isalpha(static_cast<unsigned char>(xml[i + 1]))) ++tags;
  }
  return tags;
}

bool xmlNestsTooDeeply(std::string_view xml) {
  size_t depth = 0;
  for (size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at + 1)) {
    const auto skipped = std::find_if(
        std::begin(kXmlSkippedParts), std::end(kXmlSkippedParts),
        [&](const XmlSkippedPart& part) { return xml.substr(at, part.open.size()) == part.open; });
    size_t end = std::string_view::npos;
    if (skipped != std::end(kXmlSkippedParts)) {
      end = xml.find(skipped->close, at + skipped->open.size());
      depth += xmlTagsWithin(xml, at + skipped->open.size(), end);
    } else if (xml.substr(at, 2) == "</") {
      depth -= depth > 0 ? 1 : 0;
      end = xml.find('>', at);
    } else {
      end = xmlTagEnd(xml, at);
      if (end == std::string_view::npos || xml[end - 1] != '/') ++depth;
    }
    if (depth > kXmlMaxElementDepth) return true;
    if (end == std::string_view::npos) break;
    at = end;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Library tree to PlistNode and back
// ---------------------------------------------------------------------------

bool fromLibrary(plist_t source, PlistNode& node, size_t depth) {
  if (depth > kPlistMaxDepth) return false;
  switch (plist_get_node_type(source)) {
    case PLIST_STRING: {
      uint64_t length = 0;
      const char* text = plist_get_string_ptr(source, &length);
      node = PlistNode::makeString(text != nullptr ? std::string(text, length) : std::string());
      return true;
    }
    case PLIST_BOOLEAN: {
      uint8_t flag = 0;
      plist_get_bool_val(source, &flag);
      node = PlistNode::makeBoolean(flag != 0);
      return true;
    }
    case PLIST_UINT: {
      uint64_t bits = 0;
      plist_get_uint_val(source, &bits);
      node = PlistNode::makeInteger(static_cast<int64_t>(bits));
      return true;
    }
    case PLIST_REAL: {
      double number = 0.0;
      plist_get_real_val(source, &number);
      node = PlistNode::makeReal(number);
      return true;
    }
    case PLIST_ARRAY: {
      node = PlistNode::makeArray();
      const uint32_t count = plist_array_get_size(source);
      node.array.resize(count);
      for (uint32_t i = 0; i < count; ++i) {
        if (!fromLibrary(plist_array_get_item(source, i), node.array[i], depth + 1)) return false;
      }
      return true;
    }
    case PLIST_DICT: {
      node = PlistNode::makeDictionary();
      plist_dict_iter iterator = nullptr;
      plist_dict_new_iter(source, &iterator);
      bool ok = true;
      for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(source, iterator, &key, &value);
        if (value == nullptr) {
          std::free(key);
          break;
        }
        node.dictionary.emplace_back(key != nullptr ? key : "", PlistNode());
        std::free(key);
        if (!fromLibrary(value, node.dictionary.back().second, depth + 1)) {
          ok = false;
          break;
        }
      }
      std::free(iterator);
      return ok;
    }
    default:
      node = PlistNode();
      return true;
  }
}

// Nodes without a mapping (Other) give null and are left out by their container.
plist_t toLibrary(const PlistNode& node) {
  switch (node.kind) {
    case PlistNode::Kind::String:
      return plist_new_string(node.string.c_str());
    case PlistNode::Kind::Boolean:
      return plist_new_bool(node.boolean ? 1 : 0);
    case PlistNode::Kind::Integer:
      return plist_new_uint(static_cast<uint64_t>(node.integer));
    case PlistNode::Kind::Real:
      return plist_new_real(node.real);
    case PlistNode::Kind::Array: {
      plist_t array = plist_new_array();
      for (const PlistNode& item : node.array) {
        if (plist_t converted = toLibrary(item)) plist_array_append_item(array, converted);
      }
      return array;
    }
    case PlistNode::Kind::Dictionary: {
      plist_t dictionary = plist_new_dict();
      for (const auto& [key, value] : node.dictionary) {
        if (plist_t converted = toLibrary(value)) plist_dict_set_item(dictionary, key.c_str(), converted);
      }
      return dictionary;
    }
    case PlistNode::Kind::Other:
      break;
  }
  return nullptr;
}

}  // namespace

std::optional<PlistNode> parsePropertyList(const void* bytes, size_t size) {
  if (bytes == nullptr || size == 0 || size > std::numeric_limits<uint32_t>::max()) {
    host::log("property list: no data to parse");
    return std::nullopt;
  }
  const auto* data = static_cast<const uint8_t*>(bytes);
  const size_t magicLength = sizeof(kBinaryMagic) - 1;
  if (size >= magicLength && std::memcmp(data, kBinaryMagic, magicLength) == 0) {
    std::string problem = BinaryGraph(data, size).check();
    if (!problem.empty()) {
      host::log("property list: %s", problem.c_str());
      return std::nullopt;
    }
  } else if (xmlNestsTooDeeply(std::string_view(static_cast<const char*>(bytes), size))) {
    host::log("property list: nested too deeply");
    return std::nullopt;
  }
  plist_t parsed = nullptr;
  plist_from_memory(static_cast<const char*>(bytes), static_cast<uint32_t>(size), &parsed);
  PlistHandle root(parsed);
  if (!root) {
    host::log("property list: the data does not parse");
    return std::nullopt;
  }
  PlistNode node;
  if (!fromLibrary(root.get(), node, 0)) {
    host::log("property list: nested too deeply");
    return std::nullopt;
  }
  return node;
}

std::string propertyListToXml(const PlistNode& root) {
  PlistHandle converted(toLibrary(root));
  if (!converted) return "";
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(converted.get(), &xml, &length);
  std::string text = xml != nullptr ? std::string(xml, length) : std::string();
  plist_to_xml_free(xml);
  return text;
}

bool writePropertyListFile(const PlistNode& root, const std::string& path) {
  std::string xml = propertyListToXml(root);
  if (xml.empty()) return false;
  return writeFileAtomically(path, xml.data(), xml.size());
}

}  // namespace host
