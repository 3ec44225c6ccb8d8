// __Dictionary is the deprecated hash dictionary of Ref objects under string or integer
// keys (one kind per dictionary, fixed by the first insertion). It iterates in insertion
// order, which callers observe: replacing an object under an existing key moves the key to
// the end. Stored objects are retained. The table is uthash's.
#pragma once

#include <cstdint>
#include <string>

#include <uthash.h>

#include "base/DataVisitor.h"
#include "base/Ref.h"

namespace gx {

class __Array;
class __String;

// One entry: a key and its retained object, linked into the dictionary's table.
class DictElement {
 public:
  const char* getStrKey() const { return _strKey.c_str(); }
  intptr_t getIntKey() const { return _intKey; }
  Ref* getObject() const { return _object; }

 private:
  friend class __Dictionary;

  DictElement(const std::string& key, Ref* object) : _strKey(key), _intKey(0), _object(object) {}
  DictElement(intptr_t key, Ref* object) : _intKey(key), _object(object) {}

  std::string _strKey;  // the whole string key (string dictionaries)
  intptr_t _intKey;     // the key (integer dictionaries)
  Ref* _object;         // retained by the dictionary

 public:
  UT_hash_handle hh;  // uthash's link; also the insertion-order list
};

class __Dictionary : public Ref, public Clonable {
 public:
  enum class DictType {
    UNKNOWN = 0,  // no insertion yet
    STRING = 1,
    INT = 2,
  };

  // Insertion-order iteration over the elements.
  class Iterator {
   public:
    explicit Iterator(DictElement* element) : _element(element) {}
    DictElement* operator*() const { return _element; }
    Iterator& operator++() {
      _element = static_cast<DictElement*>(_element->hh.next);
      return *this;
    }
    bool operator!=(const Iterator& other) const { return _element != other._element; }

   private:
    DictElement* _element;
  };

  // An autoreleased empty dictionary.
  static __Dictionary* create();
  // An autoreleased clone of the other.
  static __Dictionary* createWithDictionary(__Dictionary* other);

  ~__Dictionary() override;

  bool init() { return true; }

  unsigned int count() const;
  DictType getType() const { return _dictType; }

  // Keys in insertion order, as __String or __Integer objects in an autoreleased array.
  __Array* allKeys() const;
  __Array* allKeysForObject(Ref* object) const;

  // Null when absent (or the dictionary holds the other kind of key).
  Ref* objectForKey(const std::string& key) const;
  Ref* objectForKey(intptr_t key) const;
  // The object when it is a __String, else an autoreleased empty __String.
  const __String* valueForKey(const std::string& key) const;
  const __String* valueForKey(intptr_t key) const;

  // Stores the retained object under the key. The same object again changes nothing;
  // another object replaces it (released) and its key moves to the end of the order.
  void setObject(Ref* object, const std::string& key);
  void setObject(Ref* object, intptr_t key);

  void removeObjectForKey(const std::string& key);
  void removeObjectForKey(intptr_t key);
  // Keys taken from __String (string dictionaries) or __Integer (integer dictionaries).
  void removeObjectsForKeys(__Array* keys);
  // Unlinks the element, releases its object and deletes it; nothing for null.
  void removeObjectForElememt(DictElement* element);
  // In insertion order.
  void removeAllObjects();

  // A random object, null when empty.
  Ref* randomObject() const;

  virtual void acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
  // A new autoreleased dictionary of clones of the clonable objects under the same keys.
  __Dictionary* clone() const override;

  Iterator begin() const { return Iterator(_elements); }
  Iterator end() const { return Iterator(nullptr); }

 protected:
  __Dictionary() = default;
  __Dictionary(const __Dictionary&) = delete;
  __Dictionary& operator=(const __Dictionary&) = delete;

 private:
  // Whether keys of the type may be used here; fixes the type on first use when asked.
  bool acceptKeyType(DictType type, bool fixWhenUnknown, const char* operation);
  DictElement* findElement(const std::string& key) const;
  DictElement* findElement(intptr_t key) const;
  // Adds a new element for the key (which must be absent), retaining the object.
  template <class Key>
  void setObjectUnSafe(Ref* object, const Key& key);
  template <class Key>
  void setObjectForKey(Ref* object, const Key& key, DictType type);

  // The table's head (the first element in insertion order); null when empty.
  DictElement* _elements = nullptr;
  // Kind of keys, fixed by the first insertion.
  DictType _dictType = DictType::UNKNOWN;
};

}  // namespace gx
