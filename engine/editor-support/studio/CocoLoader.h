// The binary form of the editor's JSON documents (1.x UI layouts, 1.x scenes, armature data):
// an 88-byte header, then a data block, stored or zlib-compressed, that holds object
// descriptions (the key sets of the document's objects), attribute descriptions (the keys),
// 16-byte node records and a pool of zero-terminated strings. The loader binds a file held in
// memory and hands out its node records, read in place: nothing is converted or copied, and a
// stored file binds without allocating. Binding checks every offset, index and count the file
// gives, and walks the whole tree once, so that every accessor is safe afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace studio {

class CocoLoader;

// One node record of the data block. Records may sit at any byte offset, so the fields are
// assembled from the bytes rather than read through a struct of wider types.
struct stExpCocoNode {
  unsigned char bytes[16];

  // The node's kind as RapidJSON's type numbers (null 0, false 1, true 2, object 3, array 4,
  // string 5, number 6); a stored boolean is decided by its value text ("0…" is false).
  int GetType(const CocoLoader* loader) const;
  // The key of a member, the shape name of an object, the value text of an array.
  const char* GetName(const CocoLoader* loader) const;
  // The value text; a string that reads "null" gives "".
  const char* GetValue(const CocoLoader* loader) const;
  // The number of children of an object or array; 0 for a scalar.
  int GetChildNum() const;
  // The first of GetChildNum() consecutive child records; null for a scalar or no child.
  stExpCocoNode* GetChildArray(const CocoLoader* loader) const;

  int16_t objectIndex() const;
  int16_t attributeIndex() const;
  uint8_t countByte() const { return bytes[4]; }
  uint32_t valueOffset() const;
  uint32_t childrenOffset() const;
  bool isContainer() const;
};

class CocoLoader {
 public:
  // The largest data block a compressed file may declare; larger ones do not bind.
  static constexpr uint32_t kMaxInflatedSize = 64u << 20;
  // Deflate codes a run of 258 bytes in 2 bits at best, so a stream inflates to at most 1032
  // times its size: a file that declares a larger block is refused before the block is made.
  static constexpr uint64_t kMaxDeflateRatio = 1032;
  // Objects and arrays may nest this deep below the root; deeper files do not bind.
  static constexpr int kMaxDepth = 128;
  static constexpr size_t kHeaderSize = 88;

  CocoLoader() = default;
  ~CocoLoader() = default;
  CocoLoader(const CocoLoader&) = delete;
  CocoLoader& operator=(const CocoLoader&) = delete;

  // Binds the file of `length` bytes; a stored body stays in the caller's buffer, which must
  // outlive the loader. True once bound (a second call changes nothing); false for a file
  // that fails a check, which leaves the loader unbound.
  bool ReadCocoBinBuff(const char* buffer, size_t length);
  // The root record, or null while unbound.
  stExpCocoNode* GetRootNode() const { return _root; }

  // What the node records reach (valid while bound).
  const char* stringAt(uint32_t offset) const { return reinterpret_cast<const char*>(_data + _stringPool + offset); }
  stExpCocoNode* nodeAt(uint32_t offset) const {
    return reinterpret_cast<stExpCocoNode*>(const_cast<unsigned char*>(_data + _nodeRegion + offset));
  }
  // The type letter and name of key `attribute` of object description `object` (indices
  // checked by the bind for every node that uses them).
  char attributeTypeLetter(int object, int attribute) const;
  const char* attributeName(int object, int attribute) const;
  const char* objectName(int object) const;

 private:
  struct Region {
    size_t start = 0;
    size_t end = 0;
  };
  bool bindBlock(const unsigned char* data, size_t size, uint32_t objectCount, uint32_t attributeRegion,
                 uint32_t nodeRegion, uint32_t stringPool);
  bool checkNode(const stExpCocoNode& node, int depth, size_t& budget) const;
  bool checkString(uint64_t offset) const;
  bool checkObject(int object) const;
  bool checkAttribute(int object, int attribute) const;
  size_t regionEnd(size_t start) const;
  size_t objectRecord(int object) const { return static_cast<size_t>(object) * 12; }

  const unsigned char* _data = nullptr;  // the data block: the caller's bytes, or _inflated
  size_t _dataSize = 0;
  std::unique_ptr<unsigned char[]> _inflated;  // owned only for a compressed body
  uint32_t _objectCount = 0;
  size_t _attributeRegion = 0;  // offsets from the start of the block
  size_t _nodeRegion = 0;
  size_t _nodeRegionEnd = 0;
  size_t _attributeRegionEnd = 0;
  size_t _stringPool = 0;
  size_t _lastZero = 0;  // every string starting at or before it is terminated
  stExpCocoNode* _root = nullptr;
};

}  // namespace studio
