/*
 * Keeps retained objects in a uthash table whose head, _elements, is null while there are no
 * entries. An insertion passes through acceptKeyType, which settles the kind of key, then
 * findElement, then setObjectUnSafe. Removals end in removeObjectForElememt, which gives back the
 * one reference the insertion took. Lookups given the other kind of key answer null without
 * logging. The kind outlives the entries: a dictionary that has been emptied still accepts only
 * the kind of key it started with.
 */
#include "base/Dictionary.h"

#include <cstdlib>

#include "base/Array.h"
#include "base/BoxedValues.h"
#include "base/Console.h"
#include "base/String.h"

namespace gx {

namespace {

// Called only once the kind is settled, so UNKNOWN never gets here and whatever is not STRING can
// read as integer.
const char* keyTypeName(__Dictionary::DictType type) {
  return type == __Dictionary::DictType::STRING ? "string" : "integer";
}

}  // namespace

__Dictionary* __Dictionary::create() {
  auto* dictionary = new __Dictionary();
  dictionary->autorelease();
  return dictionary;
}

__Dictionary* __Dictionary::createWithDictionary(__Dictionary* other) {
  return other != nullptr ? other->clone() : nullptr;
}

__Dictionary::~__Dictionary() {
  removeAllObjects();
}

unsigned int __Dictionary::count() const {
  return HASH_COUNT(_elements);
}

// ---------------------------------------------------------------------------
// Lookup
// ---------------------------------------------------------------------------

bool __Dictionary::acceptKeyType(DictType type, bool fixWhenUnknown, const char* operation) {
  if (_dictType == DictType::UNKNOWN) {
    // A removal from a dictionary without a kind has nothing to find: it ends quietly and leaves
    // the kind open for the first insertion.
    if (!fixWhenUnknown) return false;
    _dictType = type;
  }
  if (_dictType == type) return true;
  // One dictionary holds one kind of key; mixing them would look entries up in the wrong form.
  gx::log("__Dictionary::%s: %s key given to a dictionary of %s keys", operation, keyTypeName(type),
          keyTypeName(_dictType));
  return false;
}

DictElement* __Dictionary::findElement(const std::string& key) const {
  if (_dictType != DictType::STRING) return nullptr;
  DictElement* found = nullptr;
  // The length goes along with the pointer, so a key that contains a zero byte is compared whole.
  HASH_FIND(hh, _elements, key.data(), static_cast<unsigned>(key.size()), found);
  return found;
}

DictElement* __Dictionary::findElement(intptr_t key) const {
  if (_dictType != DictType::INT) return nullptr;
  DictElement* found = nullptr;
  // Hashes the bytes of the integer itself, so its width must equal the one setObjectUnSafe
  // registers; both are intptr_t.
  HASH_FIND(hh, _elements, &key, static_cast<unsigned>(sizeof(key)), found);
  return found;
}

Ref* __Dictionary::objectForKey(const std::string& key) const {
  DictElement* element = findElement(key);
  return element != nullptr ? element->_object : nullptr;
}

Ref* __Dictionary::objectForKey(intptr_t key) const {
  DictElement* element = findElement(key);
  return element != nullptr ? element->_object : nullptr;
}

namespace {

const __String* asStringOrEmpty(Ref* object) {
  // The cast gives null for a null pointer as well, so a missing key and an object of another type
  // share the fallback.
  if (auto* text = dynamic_cast<__String*>(object)) return text;
  return __String::create(std::string());
}

}  // namespace

const __String* __Dictionary::valueForKey(const std::string& key) const {
  return asStringOrEmpty(objectForKey(key));
}

const __String* __Dictionary::valueForKey(intptr_t key) const {
  return asStringOrEmpty(objectForKey(key));
}

__Array* __Dictionary::allKeys() const {
  __Array* keys = __Array::createWithCapacity(count());
  if (keys == nullptr) return nullptr;
  for (DictElement* element : *this) {
    if (_dictType == DictType::STRING) {
      keys->addObject(__String::create(element->_strKey));
    } else {
      keys->addObject(__Integer::create(static_cast<int>(element->_intKey)));
    }
  }
  return keys;
}

__Array* __Dictionary::allKeysForObject(Ref* object) const {
  __Array* keys = __Array::create();
  if (keys == nullptr) return nullptr;
  for (DictElement* element : *this) {
    // Compares addresses: an equal but separate object does not match.
    if (element->_object != object) continue;
    if (_dictType == DictType::STRING) {
      keys->addObject(__String::create(element->_strKey));
    } else {
      keys->addObject(__Integer::create(static_cast<int>(element->_intKey)));
    }
  }
  return keys;
}

Ref* __Dictionary::randomObject() const {
  unsigned int size = count();
  if (size == 0) return nullptr;
  unsigned int chosen = static_cast<unsigned int>(std::rand()) % size;
  for (DictElement* element : *this) {
    // Counts down to the chosen position: with 3 entries and a rand of 7, chosen is 1, so the
    // first entry is passed over and the second returned.
    if (chosen-- == 0) return element->_object;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Changing
// ---------------------------------------------------------------------------

template <class Key>
void __Dictionary::setObjectUnSafe(Ref* object, const Key& key) {
  object->retain();
  auto* element = new DictElement(key, object);
  // uthash stores the key's address, not a copy, so it must point into the element, which lives as
  // long as its entry; the caller's key may be gone sooner.
  if constexpr (std::is_same_v<Key, std::string>) {
    HASH_ADD_KEYPTR(hh, _elements, element->_strKey.data(), static_cast<unsigned>(element->_strKey.size()),
                    element);
  } else {
    HASH_ADD_KEYPTR(hh, _elements, &element->_intKey, static_cast<unsigned>(sizeof(element->_intKey)),
                    element);
  }
}

template <class Key>
void __Dictionary::setObjectForKey(Ref* object, const Key& key, DictType type) {
  if (object == nullptr) {
    gx::log("__Dictionary::setObject: null object ignored");
    return;
  }
  // Comes after the null check, so an ignored null object does not settle the kind.
  if (!acceptKeyType(type, true, "setObject")) return;
  DictElement* existing = findElement(key);
  if (existing == nullptr) {
    setObjectUnSafe(object, key);
    return;
  }
  // Leaving here keeps both the key's place in the order and the object's reference count.
  if (existing->_object == object) return;
  // The old object may own the caller's key or the new object: keep it alive until the new
  // pair is in.
  Ref* old = existing->_object;
  old->retain();
  removeObjectForElememt(existing);
  setObjectUnSafe(object, key);
  old->release();
}

void __Dictionary::setObject(Ref* object, const std::string& key) {
  setObjectForKey(object, key, DictType::STRING);
}

void __Dictionary::setObject(Ref* object, intptr_t key) {
  setObjectForKey(object, key, DictType::INT);
}

void __Dictionary::removeObjectForKey(const std::string& key) {
  if (!acceptKeyType(DictType::STRING, false, "removeObjectForKey")) return;
  removeObjectForElememt(findElement(key));
}

void __Dictionary::removeObjectForKey(intptr_t key) {
  if (!acceptKeyType(DictType::INT, false, "removeObjectForKey")) return;
  removeObjectForElememt(findElement(key));
}

void __Dictionary::removeObjectsForKeys(__Array* keys) {
  if (keys == nullptr) return;
  // Objects of other classes are skipped. A key of the wrong kind is logged by acceptKeyType, and
  // the loop goes on with the next one.
  for (Ref* key : *keys) {
    if (auto* text = dynamic_cast<__String*>(key)) {
      removeObjectForKey(text->_string);
    } else if (auto* number = dynamic_cast<__Integer*>(key)) {
      removeObjectForKey(static_cast<intptr_t>(number->getValue()));
    }
  }
}

void __Dictionary::removeObjectForElememt(DictElement* element) {
  if (element == nullptr) return;
  // Unlink and free the element before the release, which may run a destructor that
  // looks at this dictionary.
  HASH_DEL(_elements, element);
  Ref* object = element->_object;
  delete element;
  object->release();
}

// Reads the head afresh on each pass, since a release may run code that changes this dictionary.
void __Dictionary::removeAllObjects() {
  while (_elements != nullptr) removeObjectForElememt(_elements);
}

// Entries whose object is not Clonable, or whose clone is null, are left out, so the copy may be
// smaller: of 5 entries with 2 not clonable, at most 3 arrive. If none arrives, the copy's kind
// stays UNKNOWN.
__Dictionary* __Dictionary::clone() const {
  __Dictionary* copy = create();
  for (DictElement* element : *this) {
    auto* clonable = dynamic_cast<Clonable*>(element->_object);
    if (clonable == nullptr) continue;
    auto* cloned = dynamic_cast<Ref*>(clonable->clone());
    if (cloned == nullptr) continue;
    if (_dictType == DictType::STRING) {
      copy->setObject(cloned, element->_strKey);
    } else {
      copy->setObject(cloned, element->_intKey);
    }
  }
  return copy;
}

}  // namespace gx
