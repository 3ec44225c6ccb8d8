/*
 * Turns the bytes of a .ccbi document into a node tree, along with an animation manager that holds
 * the document's sequences. The stream is read strictly in order: header, string cache, sequences,
 * then node records nested depth first, with a loader from the library building each node and
 * parsing its properties. A sub-document gets a reader of its own that shares the document stack
 * and the map of managers, and its root replaces the placeholder node. A failure sticks, so steps
 * test failed() and unwind with null. Once the outermost read succeeds, each manager in the map is
 * attached to its document's root.
 */
#include "editor-support/ccb/CCBReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "2d/SpriteFrameCache.h"
#include "base/ConsoleLog.h"
#include "base/Director.h"
#include "editor-support/ccb/CCBMemberVariableAssigner.h"
#include "editor-support/ccb/NodeLoader.h"
#include "editor-support/ccb/NodeLoaderLibrary.h"
#include "editor-support/ccb/NodeLoaderListener.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"

namespace ccb {

namespace {

constexpr uint32_t kMagic = 0x63636269;  // "ibcc" read as a little-endian 32-bit value
constexpr int kVersion = 5;

// Shared by every reader in the process, not kept per document.
float gResolutionScale = 1.0f;

gx::Size windowSize() {
  return gx::Director::getInstance()->getWinSize();
}

// A sub-document's auto-play starts as the sub-document is read. When the read then fails,
// the running actions would hold the dropped nodes, and the nodes the action manager, so
// neither would ever be freed: the dropped tree's actions stop.
void stopActionsOfTree(gx::Node* root) {
  std::vector<gx::Node*> pending{root};
  while (!pending.empty()) {
    gx::Node* node = pending.back();
    pending.pop_back();
    node->stopAllActions();
    for (gx::Node* child : node->getChildren()) pending.push_back(child);
    // An embedded root is held by its placeholder but is not among its children until
    // readNodeGraph swaps the two. A read that fails in between would leave that tree's actions
    // running if only getChildren() were followed.
    auto* placeholder = dynamic_cast<CCBFile*>(node);
    if (placeholder != nullptr && placeholder->getCCBFileNode() != nullptr) {
      pending.push_back(placeholder->getCCBFileNode());
    }
  }
}

// Stops the actions of a record's tree when the record is dropped (held is what holds it).
class DroppedTreeGuard {
 public:
  explicit DroppedTreeGuard(const gx::RefPtr<gx::Node>& held) : _held(held) {}
  DroppedTreeGuard(const DroppedTreeGuard&) = delete;
  DroppedTreeGuard& operator=(const DroppedTreeGuard&) = delete;
  ~DroppedTreeGuard() {
    if (!_kept && _held != nullptr) stopActionsOfTree(_held.get());
  }
  void keep() { _kept = true; }

 private:
  // A reference to the caller's pointer, not a copy: when readNodeGraph puts the embedded root
  // into that pointer, the guard covers the new tree without being told. The pointer must
  // therefore be declared before the guard, so that it still holds the node when the guard's
  // destructor runs.
  const gx::RefPtr<gx::Node>& _held;
  bool _kept = false;
};

}  // namespace

// ---- placeholder ----

CCBFile* CCBFile::create() {
  return gx::create<CCBFile>([](auto*) { return true; });
}

// ---- construction ----

CCBReader::CCBReader(NodeLoaderLibrary* library, CCBMemberVariableAssigner* assigner, CCBSelectorResolver* resolver,
                     NodeLoaderListener* listener)
    : _nodeLoaderLibrary(library),
      _nodeLoaderListener(listener),
      _memberVariableAssigner(assigner),
      _selectorResolver(resolver) {
  init();
}

CCBReader::CCBReader(CCBReader* parent) {
  if (parent != nullptr) {
    _nodeLoaderLibrary = parent->_nodeLoaderLibrary;
    _nodeLoaderListener = parent->_nodeLoaderListener;
    _memberVariableAssigner = parent->_memberVariableAssigner;
    _selectorResolver = parent->_selectorResolver;
    _ccbRootPath = parent->_ccbRootPath;
    // A copy, so sheets that the sub-document loads later are not recorded in the parent's set.
    _loadedSpriteSheets = parent->_loadedSpriteSheets;
    // The pointer is shared, not the contents copied: parent and child push to and search the same
    // list of open documents, which is how a cycle through several files is found.
    _documentStack = parent->_documentStack;
  }
  init();
}

CCBReader::CCBReader() {
  init();
}

CCBReader::~CCBReader() = default;

bool CCBReader::init() {
  auto* manager = new CCBAnimationManager();
  _animationManager = gx::RefPtr<CCBAnimationManager>::adopt(manager);
  manager->setRootContainerSize(windowSize());
  // A reader made from a parent already has the parent's stack here and must keep it; only one
  // that starts without a stack gets a new one.
  if (!_documentStack) _documentStack = std::make_shared<std::vector<std::string>>();
  return true;
}

// ---- process-wide ----

float CCBReader::getResolutionScale() {
  return gResolutionScale;
}

void CCBReader::setResolutionScale(float scale) {
  gResolutionScale = scale;
}

std::string CCBReader::lastPathComponent(const std::string& path) {
  // "ui/menu.png" gives "menu.png"; a path without a slash comes back whole, and one that ends in
  // a slash gives an empty string.
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string CCBReader::deletePathExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(0, dot);
}

bool CCBReader::endsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// ---- outlets and callbacks ----

void CCBReader::addOwnerOutletNode(gx::Node* node) {
  // A null node is dropped here while its name is added by a separate call, so the lists of names
  // and nodes can differ in length.
  if (node != nullptr) _ownerOutletNodes.pushBack(node);
}

void CCBReader::addOwnerCallbackNode(gx::Node* node) {
  if (node != nullptr) _ownerCallbackNodes.pushBack(node);
}

namespace {

gx::ValueVector valuesOf(const std::vector<std::string>& names) {
  gx::ValueVector values;
  values.reserve(names.size());
  for (const std::string& name : names) values.emplace_back(name);
  return values;
}

}  // namespace

gx::ValueVector CCBReader::getOwnerOutletNames() const {
  return valuesOf(_ownerOutletNames);
}

gx::ValueVector CCBReader::getOwnerCallbackNames() const {
  return valuesOf(_ownerCallbackNames);
}

void CCBReader::addDocumentCallbackName(const std::string& name) {
  _animationManager->addDocumentCallbackName(name);
}

void CCBReader::addDocumentCallbackNode(gx::Node* node) {
  _animationManager->addDocumentCallbackNode(node);
}

void CCBReader::addDocumentCallbackControlEvents(gx::extension::Control::EventType events) {
  _animationManager->addDocumentCallbackControlEvents(events);
}

// ---- the stream ----

void CCBReader::fail(const char* reason) {
  // Only the first reason is logged; the errors that follow from it while the read unwinds stay
  // quiet. The flag remains set until setData() starts another document.
  if (!failed()) gx::log("CCBReader: %s", reason);
  _failed = true;
}

// Checks a count before a loop trusts it. minimumBytes is the least space one entry can take in
// the stream, so with 100 bytes left and entries of at least 6, a count of 16 passes and 17 fails.
// Dividing the bytes left, rather than multiplying the count, cannot overflow. The test for
// negative counts matters because an unsigned code above INT_MAX comes out of readInt() as a
// negative int.
bool CCBReader::checkCount(int count, size_t minimumBytes) {
  if (failed()) return false;
  if (count < 0 || static_cast<size_t>(count) > _cursor.remaining() / std::max<size_t>(minimumBytes, 1)) {
    fail("a count is larger than the data left");
    return false;
  }
  return true;
}

bool CCBReader::getBit() {
  if (failed() || _cursor.remaining() == 0 || _currentBit < 0) {
    fail("the data ends inside a number");
    return false;
  }
  // Bits are taken from the lowest of each byte upwards, and the cursor moves on only after the
  // eighth.
  const bool bit = (_cursor.data()[_cursor.position()] >> _currentBit) & 1;
  if (++_currentBit >= 8) {
    _currentBit = 0;
    _cursor.skip(1);
  }
  return bit;
}

// A number starts on a byte boundary and uses up whole bytes. The byte 0x06 gives the bits 0, 1,
// 1, 0 and so on: one zero, the one bit, then one more bit, so value is binary 11, or 3. Unsigned
// that is 3 - 1 = 2; signed it is odd, so 3 / 2 = 1. The code 2 would give 1 unsigned and -1
// signed.
int CCBReader::readInt(bool isSigned) {
  // Elias gamma: n zero bits, a one bit, then n bits of the number, most significant first.
  int zeros = 0;
  while (!getBit()) {
    // At the end of the data getBit() keeps returning false, so without this test the loop would
    // never end.
    if (failed()) return 0;
    ++zeros;
  }
  uint64_t value = 1;
  for (int i = 0; i < zeros; ++i) value = (value << 1) | (getBit() ? 1u : 0u);
  // Skips the unused bits of the last byte, since the byte reads that follow start at the cursor
  // and know nothing of _currentBit. When the number ended exactly on a byte boundary, getBit()
  // has already moved on and nothing is skipped.
  if (_currentBit != 0) {
    _currentBit = 0;
    _cursor.skip(1);
  }
  if (failed()) return 0;
  if (!isSigned) return static_cast<int>(static_cast<uint32_t>(value - 1));
  // Odd codes are the values from 0 up, even ones those from -1 down; the sign is applied in 64
  // bits, so that -2^31 decodes without negating INT_MIN. A value beyond int is no number this
  // format writes: the file is refused.
  const int64_t half = static_cast<int64_t>(value / 2);
  const int64_t decoded = (value & 1) ? half : -half;
  if (decoded < INT32_MIN || decoded > INT32_MAX) {
    fail("a signed integer lies outside the range of int");
    return 0;
  }
  return static_cast<int>(decoded);
}

// A leading byte selects the form. Common values need no more than that byte, and whole numbers
// follow as a signed integer: 10 has the code 21, which takes 9 bits, so it fills two bytes and
// the float three in all. Any other leading byte is followed by the four raw bytes of the float,
// low byte first.
float CCBReader::readFloat() {
  switch (readByte()) {
    case 0:
      return 0.0f;
    case 1:
      return 1.0f;
    case 2:
      return -1.0f;
    case 3:
      return 0.5f;
    case 4:
      return static_cast<float>(readInt(true));
    default:
      break;
  }
  const uint32_t bits = _cursor.readU32LE();
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

unsigned char CCBReader::readByte() {
  return _cursor.readU8();
}

bool CCBReader::readBool() {
  return readByte() != 0;
}

// The length is a byte count, high byte first, unlike the little-endian numbers elsewhere in the
// stream. The cursor passes over all of those bytes, but the text stops at the first zero byte
// among them.
std::string CCBReader::readUTF8() {
  const uint16_t length = _cursor.readU16BE();
  const unsigned char* bytes = _cursor.take(length);
  if (bytes == nullptr) return std::string();
  const auto* text = reinterpret_cast<const char*>(bytes);
  return std::string(text, strnlen(text, length));
}

// Names in sequences and node records are stored as indices into the string cache, so
// readStringCache() has to run before any of them is read.
std::string CCBReader::readCachedString() {
  const int index = readInt(false);
  if (failed()) return std::string();
  if (index < 0 || static_cast<size_t>(index) >= _stringCache.size()) {
    fail("a string index lies outside the string cache");
    return std::string();
  }
  return _stringCache[static_cast<size_t>(index)];
}

// ---- header, strings, sequences ----

bool CCBReader::readHeader() {
  if (_cursor.size() == 0) return false;
  if (_cursor.readU32LE() != kMagic || failed()) return false;
  const int version = readInt(false);
  if (failed()) return false;
  if (version != kVersion) {
    gx::log("WARNING! Incompatible ccbi file version (file: %d reader: %d)", version, kVersion);
    return false;
  }
  // This flag changes the layout of what follows, since readNodeGraph() expects a controller name
  // in each record when it is set. It also decides whether outlets are collected as lists or
  // assigned directly, so it must be known before the first record.
  _jsControlled = readBool();
  _animationManager->_jsControlled = _jsControlled;
  return !failed();
}

bool CCBReader::readStringCache() {
  const int count = readInt(false);
  // Even an empty string takes the two bytes of its length.
  if (!checkCount(count, 2)) return false;
  for (int i = 0; i < count && !failed(); ++i) _stringCache.push_back(readUTF8());
  return !failed();
}

bool CCBReader::readCallbackKeyframesForSeq(CCBSequence* sequence) {
  const int count = readInt(false);
  // At least one byte each for the time, the name's index and the target type.
  if (!checkCount(count, 3) || sequence == nullptr) return false;
  if (count == 0) return true;
  auto* channel = new CCBSequenceProperty();
  channel->autorelease();
  for (int i = 0; i < count; ++i) {
    const float time = readFloat();
    const std::string name = readCachedString();
    const int targetType = readInt(false);
    if (failed()) return false;
    auto* keyframe = new CCBKeyframe();
    keyframe->autorelease();
    keyframe->setTime(time);
    keyframe->setValue(gx::Value(gx::ValueVector{gx::Value(name), gx::Value(targetType)}));
    // Script-controlled documents also get a flat list of callbacks, each as target type and name
    // joined by a colon: type 1 with the name "onDone" becomes "1:onDone".
    if (_jsControlled) {
      _animationManager->getKeyframeCallbacks().emplace_back(std::to_string(targetType) + ":" + name);
    }
    channel->getKeyframes().pushBack(keyframe);
  }
  // Attached only once all keyframes are in, so a failure never leaves a half-filled channel on
  // the sequence. A sequence with no keyframes returned earlier and gets no channel at all.
  sequence->setCallbackChannel(channel);
  return true;
}

bool CCBReader::readSoundKeyframesForSeq(CCBSequence* sequence) {
  const int count = readInt(false);
  // Four floats and a string index, at least one byte each.
  if (!checkCount(count, 5) || sequence == nullptr) return false;
  if (count == 0) return true;
  auto* channel = new CCBSequenceProperty();
  channel->autorelease();
  for (int i = 0; i < count; ++i) {
    const float time = readFloat();
    const std::string file = readCachedString();
    const float pitch = readFloat();
    const float pan = readFloat();
    const float gain = readFloat();
    if (failed()) return false;
    auto* keyframe = new CCBKeyframe();
    keyframe->autorelease();
    keyframe->setTime(time);
    keyframe->setValue(
        gx::Value(gx::ValueVector{gx::Value(file), gx::Value(pitch), gx::Value(pan), gx::Value(gain)}));
    channel->getKeyframes().pushBack(keyframe);
  }
  sequence->setSoundChannel(channel);
  return true;
}

bool CCBReader::readSequences() {
  const int count = readInt(false);
  // Six one-byte minimums: duration, name, id, chained id and the counts of the two keyframe
  // channels.
  if (!checkCount(count, 6)) return false;
  gx::Vector<CCBSequence*>& sequences = _animationManager->getSequences();
  for (int i = 0; i < count; ++i) {
    auto* sequence = new CCBSequence();
    sequence->autorelease();
    const float duration = readFloat();
    // A duration that is no finite number cannot be waited for: the completion step it times
    // would fire at once, for ever, when the sequence is chained to itself.
    if (!failed() && !std::isfinite(duration)) {
      fail("a sequence's duration is not a finite number");
      return false;
    }
    sequence->setDuration(duration);
    sequence->setName(readCachedString().c_str());
    sequence->setSequenceId(readInt(false));
    // Read as signed, unlike the sequence's own id, so that it can hold a negative value.
    sequence->setChainedSequenceId(readInt(true));
    if (!readCallbackKeyframesForSeq(sequence) || !readSoundKeyframesForSeq(sequence)) return false;
    sequences.pushBack(sequence);
  }
  // Comes after all the sequences in the stream. An id of -1 means that nothing plays by itself,
  // which is what the callers test before they start the animation.
  _animationManager->setAutoPlaySequenceId(readInt(true));
  return !failed();
}

// ---- keyframes ----

gx::SpriteFrame* CCBReader::readSpriteFrame(const std::string& sheet, const std::string& file) {
  if (sheet.empty()) {
    gx::Texture2D* texture = gx::Director::getInstance()->getTextureCache()->addImage(_ccbRootPath + file);
    if (texture == nullptr) return nullptr;
    const gx::Size size = texture->getContentSize();
    return gx::SpriteFrame::createWithTexture(texture, gx::Rect(0, 0, size.width, size.height));
  }
  const std::string sheetPath = _ccbRootPath + sheet;
  gx::SpriteFrameCache* cache = gx::SpriteFrameCache::getInstance();
  if (_loadedSpriteSheets.insert(sheetPath).second) cache->addSpriteFramesWithFile(sheetPath);
  return cache->getSpriteFrameByName(file);
}

CCBKeyframe* CCBReader::readKeyframe(PropertyType type) {
  auto* keyframe = new CCBKeyframe();
  keyframe->autorelease();
  keyframe->setTime(readFloat());
  const int easingType = readInt(false);
  float easingOpt = 0;
  // Only easings in this range store an option. The test has to match the stream exactly: reading
  // a float that is not there, or leaving one unread, would shift every value after it.
  if (easingType >= static_cast<int>(CCBKeyframe::EasingType::EASE_IN) &&
      easingType <= static_cast<int>(CCBKeyframe::EasingType::ELASTIC_IN_OUT)) {
    easingOpt = readFloat();
  }
  keyframe->setEasingType(static_cast<CCBKeyframe::EasingType>(easingType));
  keyframe->setEasingOpt(easingOpt);
  switch (type) {
    case PropertyType::POSITION:
    case PropertyType::SCALE_LOCK:
    case PropertyType::FLOAT_XY: {
      const float a = readFloat();
      const float b = readFloat();
      keyframe->setValue(gx::Value(gx::ValueVector{gx::Value(a), gx::Value(b)}));
      break;
    }
    case PropertyType::DEGREES:
      keyframe->setValue(gx::Value(readFloat()));
      break;
    case PropertyType::CHECK:
      keyframe->setValue(gx::Value(readBool()));
      break;
    case PropertyType::BYTE:
      keyframe->setValue(gx::Value(readByte()));
      break;
    case PropertyType::COLOR3: {
      const unsigned char r = readByte();
      const unsigned char g = readByte();
      const unsigned char b = readByte();
      keyframe->setValue(gx::Value(gx::ValueMap{{"r", gx::Value(r)}, {"g", gx::Value(g)}, {"b", gx::Value(b)}}));
      break;
    }
    case PropertyType::SPRITEFRAME: {
      const std::string sheet = readCachedString();
      const std::string file = readCachedString();
      if (!failed()) keyframe->setObject(readSpriteFrame(sheet, file));
      break;
    }
    // Other types store no value with a keyframe, so only its time and easing are read.
    default:
      break;
  }
  return failed() ? nullptr : keyframe;
}

// ---- node records ----

bool CCBReader::readAnimatedProperties(gx::Node* node) {
  CCBSequencesById sequences;
  const int sequenceCount = readInt(false);
  if (!checkCount(sequenceCount, 2)) return false;
  for (int i = 0; i < sequenceCount; ++i) {
    const int sequenceId = readInt(false);
    const int propertyCount = readInt(false);
    if (!checkCount(propertyCount, 3)) return false;
    CCBPropertiesByName properties;
    for (int j = 0; j < propertyCount; ++j) {
      auto* property = new CCBSequenceProperty();
      property->autorelease();
      property->setName(readCachedString().c_str());
      property->setType(readInt(false));
      _animatedProps->insert(property->getName());
      const int keyframeCount = readInt(false);
      if (!checkCount(keyframeCount, 2)) return false;
      for (int k = 0; k < keyframeCount; ++k) {
        CCBKeyframe* keyframe = readKeyframe(static_cast<PropertyType>(property->getType()));
        if (keyframe == nullptr) return false;
        property->getKeyframes().pushBack(keyframe);
      }
      properties.insert(property->getName(), property);
    }
    sequences[sequenceId] = std::move(properties);  // a later entry of the same id wins
  }
  if (!sequences.empty()) _animationManager->addNode(node, sequences);
  return !failed();
}

// Script-controlled documents only collect names and nodes, for the document or for the owner.
// Otherwise the root or the owner is offered the node first, and the reader's own assigner is
// asked only if that target declines or cannot take outlets. When the target is null, as with an
// owner outlet read without an owner, nobody is asked, the fallback included.
void CCBReader::assignOutlet(gx::Node* node, int assignmentType, const std::string& name) {
  if (assignmentType == static_cast<int>(TargetType::NONE)) return;
  if (_jsControlled) {
    if (assignmentType == static_cast<int>(TargetType::DOCUMENT_ROOT)) {
      _animationManager->addDocumentOutletName(name);
      _animationManager->addDocumentOutletNode(node);
    } else {
      addOwnerOutletName(name);
      addOwnerOutletNode(node);
    }
    return;
  }
  gx::Ref* target = nullptr;
  if (assignmentType == static_cast<int>(TargetType::DOCUMENT_ROOT)) target = _animationManager->getRootNode();
  if (assignmentType == static_cast<int>(TargetType::OWNER)) target = _owner.get();
  if (target == nullptr) return;
  auto* assigner = dynamic_cast<CCBMemberVariableAssigner*>(target);
  const bool assigned = assigner != nullptr && assigner->assignMemberVariable(target, name.c_str(), node);
  if (!assigned && _memberVariableAssigner != nullptr) {
    _memberVariableAssigner->assignMemberVariable(target, name.c_str(), node);
  }
}

// The values come from the loader while the receiver is the node. For an embedded document that
// node is the sub-document's root, so the properties set on the placeholder's record reach the
// embedded root. A node that is no assigner gets nothing, and then the fallback is not asked
// either.
void CCBReader::offerCustomProperties(gx::Node* node, NodeLoader* loader) {
  const gx::ValueMap& properties = loader->getCustomProperties();
  auto* assigner = dynamic_cast<CCBMemberVariableAssigner*>(node);
  if (properties.empty() || _jsControlled || assigner == nullptr) return;
  for (const auto& [name, value] : properties) {
    const bool taken = assigner->assignCustomProperty(node, name.c_str(), value);
    if (!taken && _memberVariableAssigner != nullptr) {
      _memberVariableAssigner->assignCustomProperty(node, name.c_str(), value);
    }
  }
}

// Reads one record and, by recursion, its children. The fields come in a fixed order: class name,
// controller name if script-controlled, outlet type, outlet name if the type is not 0, animated
// properties, ordinary properties, child count, children. Null means that the whole read has
// failed, not that this node was skipped, so callers must pass it up at once. The depth limit
// keeps a crafted or broken file from exhausting the call stack.
gx::Node* CCBReader::readNodeGraph(gx::Node* parent, int depth) {
  if (depth > kMaxNodeDepth) {
    fail("node records are nested too deeply");
    return nullptr;
  }
  const std::string className = readCachedString();
  const std::string controllerName = _jsControlled ? readCachedString() : std::string();
  const int assignmentType = readInt(false);
  const std::string assignmentName = assignmentType != 0 ? readCachedString() : std::string();
  if (failed()) return nullptr;

  NodeLoader* loader = _nodeLoaderLibrary ? _nodeLoaderLibrary->getNodeLoader(className.c_str()) : nullptr;
  if (loader == nullptr) {
    gx::log("no corresponding node loader for %s", className.c_str());
    // Set directly because the message above has already been logged; fail() would log a second
    // one.
    _failed = true;
    return nullptr;
  }
  // Held for the record: a sub-document read below may drop the last other reference.
  gx::RefPtr<NodeLoader> heldLoader(loader);
  gx::Node* node = loader->loadNode(parent, this);
  if (node == nullptr) {
    fail("a loader made no node");
    return nullptr;
  }
  gx::RefPtr<gx::Node> heldNode(node);
  DroppedTreeGuard dropped(heldNode);
  // The first record read becomes the document's root. This has to happen before assignOutlet(),
  // which looks the root up as a target, so that even the root's own outlet finds it.
  if (_animationManager->getRootNode() == nullptr) _animationManager->setRootNode(node);
  if (_jsControlled && node == _animationManager->getRootNode()) {
    _animationManager->setDocumentControllerName(controllerName);
  }

  // One set per record. It is filled by readAnimatedProperties(), stays available while the loader
  // parses the properties, and is dropped before the children are read, as each child creates its
  // own.
  _animatedProps = std::make_unique<std::set<std::string>>();
  if (!readAnimatedProperties(node)) return nullptr;
  loader->parseProperties(node, parent, this);
  if (failed()) return nullptr;

  bool replaced = false;
  if (auto* placeholder = dynamic_cast<CCBFile*>(node)) {
    // A sub-document that did not load leaves its placeholder as an empty node.
    if (gx::Node* embedded = placeholder->getCCBFileNode()) {
      // The record's placement belongs to the placeholder, so it is carried over to the embedded
      // root, replacing what the sub-document set there for itself.
      embedded->setPosition(placeholder->getPosition());
      embedded->setRotation(placeholder->getRotation());
      embedded->setScaleX(placeholder->getScaleX());
      embedded->setScaleY(placeholder->getScaleY());
      embedded->setTag(placeholder->getTag());
      embedded->setVisible(true);
      // readAnimatedProperties() registered this record's keyframes under the placeholder, which
      // is about to leave the tree; without the move they would animate a node that nobody sees.
      _animationManager->moveAnimationsFromNode(placeholder, embedded);
      // Takes hold of the embedded root before the placeholder lets go of it on the next line, and
      // points the guard at the tree that now matters.
      heldNode = embedded;
      placeholder->setCCBFileNode(nullptr);
      node = embedded;
      replaced = true;
    }
  }

  assignOutlet(node, assignmentType, assignmentName);
  offerCustomProperties(node, loader);
  _animatedProps.reset();

  const int childCount = readInt(false);
  if (!checkCount(childCount, 3)) return nullptr;
  for (int i = 0; i < childCount; ++i) {
    gx::Node* child = readNodeGraph(node, depth + 1);
    if (child == nullptr) return nullptr;
    node->addChild(child);
  }

  // An embedded root was already reported when its own document was read, so it is not reported
  // twice. A node that is itself a listener takes precedence over the reader's listener. Either
  // way the call comes after the children have been added.
  if (!replaced) {
    if (auto* listener = dynamic_cast<NodeLoaderListener*>(node)) {
      listener->nodeLoaded(node, loader);
    } else if (_nodeLoaderListener != nullptr) {
      _nodeLoaderListener->nodeLoaded(node, loader);
    }
  }
  // Only now is the record complete; every earlier return leaves the guard to stop the actions of
  // the dropped tree.
  dropped.keep();
  return node;
}

// ---- documents ----

void CCBReader::setData(std::shared_ptr<gx::Data> data) {
  // The cursor only points into these bytes, so the reader keeps its share of the data for as long
  // as it may read.
  _data = std::move(data);
  const unsigned char* bytes = _data ? _data->getBytes() : nullptr;
  const size_t size = _data && !_data->isNull() ? static_cast<size_t>(_data->getSize()) : 0;
  _cursor = host::ByteReader(bytes, size);
  _currentBit = 0;
  _failed = false;
}

// Reads one whole document from the data given to setData(). Only the outermost read passes
// cleanUp, since its walk from the root also reaches the embedded trees; a sub-document passes
// false.
gx::Node* CCBReader::readFileWithCleanUp(bool cleanUp, const std::shared_ptr<AnimationManagerMap>& animationManagers) {
  if (!readHeader()) return nullptr;
  if (!readStringCache() || !readSequences()) return nullptr;
  // Set before the node records, because readSubDocument() hands this map on to the readers it
  // creates.
  setAnimationManagers(animationManagers);
  gx::Node* root = readNodeGraph(nullptr, 0);
  _animatedProps.reset();
  if (root == nullptr || failed()) {
    if (root != nullptr) stopActionsOfTree(root);
    _animationManager->setRootNode(nullptr);
    return nullptr;
  }
  if (_animationManagers) _animationManagers->insert(root, _animationManager.get());
  if (cleanUp) {
    // Drops the extra-property lists that document roots carried while they were read.
    std::vector<gx::Node*> pending{root};
    while (!pending.empty()) {
      gx::Node* node = pending.back();
      pending.pop_back();
      // Must come before readNodeGraphFromData() stores the animation managers, which use the same
      // user object slot and would be wiped.
      node->setUserObject(nullptr);
      for (gx::Node* child : node->getChildren()) pending.push_back(child);
    }
  }
  return root;
}

// Sub-documents may have loaded and entered their managers in the map before the outer document
// failed. Clearing the root of each one, and then the map, detaches them from the nodes that are
// being dropped.
void CCBReader::dropManagersOfFailedRead() {
  _animationManager->setRootNode(nullptr);
  if (!_animationManagers) return;
  for (auto& entry : *_animationManagers) entry.second->setRootNode(nullptr);
  _animationManagers->clear();
}

gx::Node* CCBReader::readNodeGraphFromData(std::shared_ptr<gx::Data> data, gx::Ref* owner,
                                           const gx::Size& parentSize) {
  setData(std::move(data));
  _owner = owner;
  _animationManager->setRootContainerSize(parentSize);
  _animationManager->_owner = owner;
  auto managers = std::make_shared<AnimationManagerMap>();
  gx::Node* root = readFileWithCleanUp(true, managers);
  if (root == nullptr) {
    // The read may have failed in the header or the sequences, before the map was set, so it is
    // set here to make sure the clean-up works on this read's map and not on one from an earlier
    // read.
    setAnimationManagers(managers);
    dropManagersOfFailedRead();
    return nullptr;
  }
  if (_animationManager->getAutoPlaySequenceId() != -1) {
    _animationManager->runAnimationsForSequenceIdTweenDuration(_animationManager->getAutoPlaySequenceId(), 0);
  }
  // One entry per document, embedded ones included, so code that has a document's root node can
  // get at its manager. Script-controlled documents also get nodes and managers as two lists in
  // matching order.
  for (auto& [node, manager] : *managers) {
    node->setUserObject(manager);
    if (_jsControlled) {
      _nodesWithAnimationManagers.pushBack(node);
      _animationManagersForNodes.pushBack(manager);
    }
  }
  return root;
}

gx::Node* CCBReader::readNodeGraphFromFile(const char* fileName) {
  return readNodeGraphFromFile(fileName, nullptr, windowSize());
}

gx::Node* CCBReader::readNodeGraphFromFile(const char* fileName, gx::Ref* owner) {
  return readNodeGraphFromFile(fileName, owner, windowSize());
}

gx::Node* CCBReader::readNodeGraphFromFile(const char* fileName, gx::Ref* owner, const gx::Size& parentSize) {
  if (fileName == nullptr || fileName[0] == '\0') return nullptr;
  std::string name = fileName;
  if (!endsWith(name, ".ccbi")) name += ".ccbi";
  gx::FileUtils* files = gx::FileUtils::getInstance();
  const std::string path = files->fullPathForFilename(name);
  auto data = std::make_shared<gx::Data>(files->getDataFromFile(path));
  // The full path is pushed rather than the given name, because readSubDocument() compares
  // resolved paths to detect a document that embeds itself.
  _documentStack->push_back(path);
  gx::Node* root = readNodeGraphFromData(std::move(data), owner, parentSize);
  _documentStack->pop_back();
  return root;
}

// Reads an embedded document with a child reader; "hud.ccb" is looked up as "hud.ccbi". There are
// two kinds of failure. A file that is missing or damaged returns null without failing this
// reader, and the placeholder stays as an empty node. A cycle or too deep a nesting sets
// _refusedDocument and fails every reader up to the outermost.
gx::Node* CCBReader::readSubDocument(const std::string& fileName, gx::Node* placeholderParent) {
  const std::string name = deletePathExtension(fileName) + ".ccbi";
  gx::FileUtils* files = gx::FileUtils::getInstance();
  const std::string path = files->fullPathForFilename(name);
  // A document that embeds itself would be read forever; one nested deeper than any real
  // document is refused as well. Both end the whole read.
  if (std::find(_documentStack->begin(), _documentStack->end(), path) != _documentStack->end()) {
    _refusedDocument = true;
    fail(("the document embeds itself: " + name).c_str());
    return nullptr;
  }
  if (_documentStack->size() >= static_cast<size_t>(kMaxDocumentDepth)) {
    _refusedDocument = true;
    fail(("sub-documents are nested too deeply at " + name).c_str());
    return nullptr;
  }
  auto data = std::make_shared<gx::Data>(files->getDataFromFile(path));

  auto* reader = new CCBReader(this);
  reader->autorelease();
  // Replaces the window size set by init(): an embedded document is laid out within its
  // placeholder's parent. A placeholder without a parent is the root of its document, so the size
  // comes from this document's own manager.
  reader->_animationManager->setRootContainerSize(placeholderParent != nullptr
                                                      ? placeholderParent->getContentSize()
                                                      : _animationManager->getContainerSize(nullptr));
  reader->setData(std::move(data));
  reader->_owner = _owner;
  reader->_animationManager->_owner = _owner.get();

  _documentStack->push_back(path);
  gx::Node* root = reader->readFileWithCleanUp(false, _animationManagers);
  _documentStack->pop_back();
  // Tested before the null root below, since a refusal also returns no root and would otherwise
  // pass for an ordinary failure that the parent may survive.
  if (reader->_refusedDocument) {
    // Refused deeper down: the document that started it all is refused as a whole.
    _refusedDocument = true;
    _failed = true;
    return nullptr;
  }
  if (root == nullptr) {
    gx::log("CCBReader: the sub-document %s did not load", name.c_str());
    return nullptr;
  }
  CCBAnimationManager* manager = reader->_animationManager.get();
  if (manager->getAutoPlaySequenceId() != -1) {
    manager->runAnimationsForSequenceIdTweenDuration(manager->getAutoPlaySequenceId(), 0);
  }
  // Without an owner, the names and nodes wait in lists for whoever started the read, so the
  // child's entries are copied up, level by level, to the outermost reader. Names and nodes are
  // paired by index, and the shorter list sets the limit so that at() stays in range.
  if (_jsControlled && reader->_jsControlled && !reader->_owner) {
    const size_t callbacks = std::min<size_t>(reader->_ownerCallbackNames.size(), reader->_ownerCallbackNodes.size());
    for (size_t i = 0; i < callbacks; ++i) {
      addOwnerCallbackName(reader->_ownerCallbackNames[i]);
      addOwnerCallbackNode(reader->_ownerCallbackNodes.at(static_cast<ssize_t>(i)));
    }
    const size_t outlets = std::min<size_t>(reader->_ownerOutletNames.size(), reader->_ownerOutletNodes.size());
    for (size_t i = 0; i < outlets; ++i) {
      addOwnerOutletName(reader->_ownerOutletNames[i]);
      addOwnerOutletNode(reader->_ownerOutletNodes.at(static_cast<ssize_t>(i)));
    }
  }
  return root;
}

}  // namespace ccb
