/*
 * Decodes a serialized document tree in place and vets it once before use. ReadCocoBinBuff parses
 * the header, inflates the body if it is compressed, and passes the block to bindBlock, which
 * records the region offsets and lets checkNode walk down from the root. The node accessors then
 * index straight into the block through the loader without bounds tests, so they depend on a
 * successful bind and on the block staying alive. A failed bind clears the data pointer, and
 * another buffer may then be tried.
 */
#include "editor-support/studio/CocoLoader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <zlib.h>

#include "base/ByteReader.h"
#include "base/ConsoleLog.h"

namespace studio {

namespace {

enum : int { kTypeNull = 0, kTypeFalse = 1, kTypeTrue = 2, kTypeObject = 3, kTypeArray = 4, kTypeString = 5 };
constexpr size_t kNodeSize = 16;
constexpr size_t kObjectSize = 12;
constexpr size_t kAttributeSize = 8;

// Little-endian fields at any alignment, read as the machine's own words.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the binary form is little-endian");
uint32_t u32At(const unsigned char* bytes) {
  uint32_t value;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

int16_t i16At(const unsigned char* bytes) {
  int16_t value;
  std::memcpy(&value, bytes, sizeof(value));
  return value;
}

// A stored boolean says only "boolean": its text decides.
int booleanOf(const char* text) {
  // Only a leading '0' means false, so an empty text counts as true.
  return text[0] == '0' ? kTypeFalse : kTypeTrue;
}

}  // namespace

// ---------------------------------------------------------------------------
// Node records
// ---------------------------------------------------------------------------

int16_t stExpCocoNode::objectIndex() const { return i16At(bytes); }
int16_t stExpCocoNode::attributeIndex() const { return i16At(bytes + 2); }
uint32_t stExpCocoNode::valueOffset() const { return u32At(bytes + 8); }
uint32_t stExpCocoNode::childrenOffset() const { return u32At(bytes + 12); }
// Objects (object index only) and arrays (neither index) have children; scalars do not.
bool stExpCocoNode::isContainer() const { return attributeIndex() < 0; }

// The signs of the two indices choose the case: object index alone is an object, neither is an
// array, both is an object's member, and attribute index alone is a scalar array element.
int stExpCocoNode::GetType(const CocoLoader* loader) const {
  if (objectIndex() >= 0) {
    if (attributeIndex() < 0) return kTypeObject;
    char letter = loader->attributeTypeLetter(objectIndex(), attributeIndex());
    if (letter == 'O' || letter == 'P') return booleanOf(loader->stringAt(valueOffset()));
    // Type letters run upward from 'N' in the order of the type numbers: 'S' - 'N' = 5, a string.
    return letter - 'N';
  }
  if (attributeIndex() < 0) return kTypeArray;
  // A scalar has no children, so an array element keeps its type number in the byte that holds the
  // child count of a container.
  int type = countByte();
  if (type == kTypeFalse || type == kTypeTrue) return booleanOf(loader->stringAt(valueOffset()));
  return type;
}

const char* stExpCocoNode::GetName(const CocoLoader* loader) const {
  if (objectIndex() >= 0) {
    if (attributeIndex() >= 0) return loader->attributeName(objectIndex(), attributeIndex());
    const char* value = loader->stringAt(valueOffset());
    // An object with an empty value text falls back to the name in its description.
    return value[0] != '\0' ? value : loader->objectName(objectIndex());
  }
  // An array element has no attribute description to name it; its children offset serves as a
  // string pool offset instead.
  if (attributeIndex() >= 0) return loader->stringAt(childrenOffset());
  return loader->stringAt(valueOffset());
}

const char* stExpCocoNode::GetValue(const CocoLoader* loader) const {
  const char* value = loader->stringAt(valueOffset());
  // The type is looked up only once the text matches, and a node of the null type keeps its "null"
  // text.
  if (value[0] == 'n' && std::strcmp(value, "null") == 0 && GetType(loader) == kTypeString) return "";
  return value;
}

int stExpCocoNode::GetChildNum() const {
  // The test matters because a scalar's count byte may hold a type number, which must not be taken
  // for children.
  return isContainer() ? countByte() : 0;
}

stExpCocoNode* stExpCocoNode::GetChildArray(const CocoLoader* loader) const {
  return GetChildNum() > 0 ? loader->nodeAt(childrenOffset()) : nullptr;
}

// ---------------------------------------------------------------------------
// Descriptions
// ---------------------------------------------------------------------------

const char* CocoLoader::objectName(int object) const {
  return stringAt(u32At(_data + objectRecord(object) + 4));
}

char CocoLoader::attributeTypeLetter(int object, int attribute) const {
  // The description's third word is relative to the attribute region. With the region at 120, a
  // first offset of 16 and attribute 2, the record starts at 120 + 16 + 2 * 8 = 152.
  size_t record = _attributeRegion + u32At(_data + objectRecord(object) + 8) + static_cast<size_t>(attribute) * kAttributeSize;
  return static_cast<char>(_data[record]);
}

const char* CocoLoader::attributeName(int object, int attribute) const {
  size_t record = _attributeRegion + u32At(_data + objectRecord(object) + 8) + static_cast<size_t>(attribute) * kAttributeSize;
  return stringAt(u32At(_data + record + 4));
}

// ---------------------------------------------------------------------------
// Binding
// ---------------------------------------------------------------------------

bool CocoLoader::ReadCocoBinBuff(const char* buffer, size_t length) {
  if (_data != nullptr) return true;
  gx::ByteReader header(reinterpret_cast<const unsigned char*>(buffer), length);
  header.skip(64);
  uint32_t dataSize = header.readU32LE();
  uint32_t compressedSize = header.readU32LE();
  uint32_t objectCount = header.readU32LE();
  uint32_t attributeRegion = header.readU32LE();
  uint32_t nodeRegion = header.readU32LE();
  uint32_t stringPool = header.readU32LE();
  // The subtractions of kHeaderSize from the length below rely on this check: 64 skipped bytes and
  // six words make up the 88.
  if (!header.ok()) {
    gx::log("CocoLoader: %zu bytes hold no header", length);
    return false;
  }
  const auto* body = reinterpret_cast<const unsigned char*>(buffer) + kHeaderSize;
  // A compressed size of zero marks a stored body; the block is then the rest of the file, and the
  // declared data size is not consulted.
  if (compressedSize == 0) {
    return bindBlock(body, length - kHeaderSize, objectCount, attributeRegion, nodeRegion, stringPool);
  }
  if (compressedSize > length - kHeaderSize) {
    gx::log("CocoLoader: the compressed body runs past the file");
    return false;
  }
  // The product is taken in 64 bits, so it cannot wrap; 100 compressed bytes allow at most 103200.
  if (dataSize == 0 || dataSize > kMaxInflatedSize || dataSize > compressedSize * kMaxDeflateRatio) {
    gx::log("CocoLoader: a data block of %u bytes is refused", dataSize);
    return false;
  }
  std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[dataSize]);
  if (!block) {
    gx::log("CocoLoader: no memory for a data block of %u bytes", dataSize);
    return false;
  }
  uLongf inflated = dataSize;
  // A stream that ends early can still return Z_OK, so the size is compared too; otherwise the
  // uninitialized tail of the block would be read as data.
  if (uncompress(block.get(), &inflated, body, compressedSize) != Z_OK || inflated != dataSize) {
    gx::log("CocoLoader: the body does not inflate to its %u bytes", dataSize);
    return false;
  }
  if (!bindBlock(block.get(), dataSize, objectCount, attributeRegion, nodeRegion, stringPool)) return false;
  // Moving the pointer leaves the heap block where it is, so the addresses bindBlock stored in the
  // loader stay valid.
  _inflated = std::move(block);
  return true;
}

size_t CocoLoader::regionEnd(size_t start) const {
  // A region ends where the next one (in address order) begins, or with the block.
  size_t end = _dataSize;
  // With regions at 0, 120, 200 and 520 in a block of 900 bytes, the one at 200 ends at 520 and
  // the one at 520 ends at 900.
  for (size_t other : {size_t{0}, _attributeRegion, _nodeRegion, _stringPool}) {
    if (other > start && other < end) end = other;
  }
  return end;
}

bool CocoLoader::bindBlock(const unsigned char* data, size_t size, uint32_t objectCount, uint32_t attributeRegion,
                           uint32_t nodeRegion, uint32_t stringPool) {
  // The fields are set before the checks because regionEnd and the check methods read them.
  _data = data;
  _dataSize = size;
  _objectCount = objectCount;
  _attributeRegion = attributeRegion;
  _nodeRegion = nodeRegion;
  _stringPool = stringPool;
  bool regionsInside = static_cast<uint64_t>(objectCount) * kObjectSize <= size && attributeRegion <= size &&
                       static_cast<uint64_t>(nodeRegion) + kNodeSize <= size && stringPool < size;
  // The last zero bounds every string start: with the pool at 500 and the last zero at 899, offset
  // 399 passes and 400 fails. A pool without a zero fails the bind.
  const void* zero = regionsInside ? memrchr(data + stringPool, 0, size - stringPool) : nullptr;
  bool ok = zero != nullptr;
  if (ok) {
    _lastZero = static_cast<size_t>(static_cast<const unsigned char*>(zero) - data);
    _nodeRegionEnd = regionEnd(_nodeRegion);
    _attributeRegionEnd = regionEnd(_attributeRegion);
    const auto* root = reinterpret_cast<const stExpCocoNode*>(data + nodeRegion);
    // At most one node per record of the node region: a child array that loops back runs
    // out of this budget instead of looping.
    size_t records = (_nodeRegionEnd - _nodeRegion) / kNodeSize;
    // A node region of 160 bytes holds 10 records, which leaves a budget of 9 below the root.
    size_t budget = records > 0 ? records - 1 : 0;  // the root takes the first record
    ok = records > 0 && checkNode(*root, 0, budget);
  }
  if (!ok) {
    gx::log("CocoLoader: the data block fails its checks");
    _data = nullptr;
    _dataSize = 0;
    return false;
  }
  _root = reinterpret_cast<stExpCocoNode*>(const_cast<unsigned char*>(data + nodeRegion));
  return true;
}

bool CocoLoader::checkString(uint64_t offset) const {
  return _stringPool + offset <= _lastZero;
}

bool CocoLoader::checkObject(int object) const {
  // The index is compared first, since reading the description's name offset needs a record inside
  // the block. Callers pass only non-negative indices.
  return object < static_cast<int64_t>(_objectCount) && checkString(u32At(_data + objectRecord(object) + 4));
}

bool CocoLoader::checkAttribute(int object, int attribute) const {
  const unsigned char* record = _data + objectRecord(object);
  if (attribute >= record[0]) return false;
  uint64_t first = static_cast<uint64_t>(_attributeRegion) + u32At(record + 8);
  // The object's whole run of attributes must fit, not just the one asked for: 3 attributes
  // starting at 136 end at 160.
  uint64_t end = first + static_cast<uint64_t>(record[0]) * kAttributeSize;
  if (end > _attributeRegionEnd) return false;
  return checkString(u32At(_data + first + static_cast<uint64_t>(attribute) * kAttributeSize + 4));
}

// Checks one record and then, depth first, its children. The budget is passed by reference, so all
// branches draw on the same one and the walk visits no more nodes than the region has records.
bool CocoLoader::checkNode(const stExpCocoNode& node, int depth, size_t& budget) const {
  int object = node.objectIndex();
  int attribute = node.attributeIndex();
  if (!checkString(node.valueOffset())) return false;
  if (object >= 0 && !checkObject(object)) return false;
  if (!node.isContainer()) {
    if (object >= 0) return checkAttribute(object, attribute);
    return checkString(node.childrenOffset());  // an array element's name
  }
  size_t count = node.countByte();
  uint64_t first = static_cast<uint64_t>(_nodeRegion) + node.childrenOffset();
  // The child range is tested before any child is read, and even an empty container must have its
  // offset within the region.
  if (first + count * kNodeSize > _nodeRegionEnd) return false;
  if (count == 0) return true;
  // A container at depth 128 passes only if it is empty. Comparing the count with the budget also
  // keeps the unsigned subtraction below from wrapping.
  if (depth >= kMaxDepth || count > budget) return false;
  budget -= count;
  for (size_t i = 0; i < count; ++i) {
    const auto* child = reinterpret_cast<const stExpCocoNode*>(_data + first + i * kNodeSize);
    if (!checkNode(*child, depth + 1, budget)) return false;
  }
  return true;
}

}  // namespace studio
