// The component records of tests/data/studio/components (written by components.py), read in
// both forms a scene stores them: a record is named by its key, or "group/key" for one of a
// nested group, and handed out as the argument a component's `serialize` takes. Also adds
// the search paths that find the files the records name.
#pragma once

#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "editor-support/studio/CocoLoader.h"
#include "editor-support/studio/components/ComponentSerializeData.h"

namespace gxtest {

class ComponentRecords {
 public:
  ComponentRecords();

  // The record in its JSON form; fails the test when it is missing.
  studio::ComponentSerializeData json(const std::string& key);
  // The record in its binary form; fails the test when it is missing.
  studio::ComponentSerializeData binary(const std::string& key);

  // The search paths of the records' files: the components folder, the studio fixtures,
  // their armatures and layouts, tile maps and particles.
  static void addSearchPaths();

 private:
  rapidjson::Document _document;
  std::vector<char> _bytes;
  studio::CocoLoader _loader;
};

}  // namespace gxtest
