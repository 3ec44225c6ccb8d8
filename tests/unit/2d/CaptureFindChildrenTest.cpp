// Finding descendants by name: the patterns of Node::enumerateChildren, every match in the
// order of the search, and nothing for a name no descendant bears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "2d/SceneUtils.h"

namespace {

// With a null parent the node becomes the root of a tree.
gx::Node* named(const std::string& name, gx::Node* parent) {
  gx::Node* node = gx::Node::create();
  node->setName(name);
  if (parent != nullptr) parent->addChild(node);
  return node;
}

// Adding the parent's name tells nodes of the same name apart. Each node must have a parent, which
// holds for descendants of the root.
std::vector<std::string> names(const std::vector<gx::Node*>& nodes) {
  std::vector<std::string> result;
  for (gx::Node* node : nodes) result.push_back(node->getName() + "@" + node->getParent()->getName());
  return result;
}

}  // namespace

TEST(CaptureFindChildren, FindsEveryMatchOfThePatternInSearchOrder) {
  gx::Node* root = named("root", nullptr);
  gx::Node* a = named("item", root);
  named("item", a);
  gx::Node* box = named("box", root);
  named("item", box);
  named("item7", box);
  named("other", root);

  struct Case {
    const char* pattern;
    std::vector<std::string> found;
  };
  // A plain name looks only at direct children, "//" searches every depth, and a slash steps down
  // one level. The pattern must fit the whole name, so "item" does not find item7. A match comes
  // before the matches beneath it.
  const std::vector<Case> cases = {
      {"item", {"item@root"}},
      {"//item", {"item@root", "item@item", "item@box"}},
      {"box/item", {"item@box"}},
      {"box/item[0-9]", {"item7@box"}},
      {"//item.*", {"item@root", "item@item", "item@box", "item7@box"}},
      {"missing", {}},
      {"//missing", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(names(gx::utils::findChildren(*root, c.pattern)), c.found) << c.pattern;
  // Cleared only after the last search, since the loop still uses the tree.
  gx::PoolManager::getInstance()->getCurrentPool()->clear();
}
