// One object group of a tile map: a named layer of free-standing objects (spawn points,
// trigger areas, polygons) with its own properties. Each object is a ValueMap of its
// attributes ("name", "type", "x", "y", "width", "height", "gid", points) and properties.
#pragma once

#include <string>

#include "base/Ref.h"
#include "base/Value.h"
#include "math/Vec2.h"

namespace gx {

class TMXObjectGroup : public Ref {
 public:
  TMXObjectGroup() = default;
  ~TMXObjectGroup() override = default;

  const std::string& getGroupName() const { return _groupName; }
  void setGroupName(const std::string& groupName) { _groupName = groupName; }

  // A copy of the named property, or a null Value.
  Value getProperty(const std::string& propertyName) const;
  // A copy of the first object whose "name" is `objectName`, or an empty map.
  ValueMap getObject(const std::string& objectName) const;

  const Vec2& getPositionOffset() const { return _positionOffset; }
  void setPositionOffset(const Vec2& offset) { _positionOffset = offset; }
  const ValueMap& getProperties() const { return _properties; }
  ValueMap& getProperties() { return _properties; }
  void setProperties(const ValueMap& properties) { _properties = properties; }
  const ValueVector& getObjects() const { return _objects; }
  ValueVector& getObjects() { return _objects; }
  void setObjects(const ValueVector& objects) { _objects = objects; }

 protected:
  std::string _groupName;  // the "name" of the group
  Vec2 _positionOffset;    // pixels; the group's offset in cells times the map's tile size
  ValueMap _properties;
  ValueVector _objects;  // one ValueMap per object, in file order
};

}  // namespace gx
