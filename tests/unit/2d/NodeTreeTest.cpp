// The child list: order of visit and draw, reordering, look-ups, name patterns, removal,
// visibility and camera masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "2d/Camera.h"
#include "2d/ClippingNode.h"
#include "2d/Layer.h"
#include "2d/MenuItem.h"
#include "2d/NamePattern.h"
#include "2d/Node.h"
#include "2d/NodeGrid.h"
#include "2d/NodeLink.h"
#include "2d/ProtectedNode.h"
#include "2d/Scene.h"
#include "2d/WeakNodePtr.h"
#include "base/Director.h"
#include "editor-support/studio/armature/Armature.h"
#include "editor-support/studio/armature/Bone.h"
#include "editor-support/studio/armature/DisplayManager.h"
#include "support/LogCapture.h"
#include "unit/2d/NodeTestSupport.h"

using gx::Node;
using gxtest::Log;
using gxtest::NodeTest;
using gxtest::RecordingNode;

namespace {

void visitRoot(Node* root) {
  root->visit(nullptr, gx::Mat4::IDENTITY, 0);
}

}  // namespace

TEST_F(NodeTest, ChildrenBelowZeroDrawBehindTheParentAndEqualZKeepArrivalOrder) {
  Log log;
  auto* parent = RecordingNode::create("parent", &log);
  parent->addChild(RecordingNode::create("a0", &log), 0);
  parent->addChild(RecordingNode::create("b0", &log), 0);
  parent->addChild(RecordingNode::create("minus", &log), -1);
  visitRoot(parent);
  EXPECT_EQ(log, (Log{"draw minus", "draw parent", "draw a0", "draw b0"}));
}

TEST_F(NodeTest, ReorderingMovesAChildBehindItsEqualsAndTheSameZChangesNothing) {
  Log log;
  auto* parent = Node::create();
  auto* first = RecordingNode::create("first", &log);
  auto* second = RecordingNode::create("second", &log);
  parent->addChild(first, 0);
  parent->addChild(second, 0);

  const int arrival = first->getOrderOfArrival();
  first->setLocalZOrder(0);  // unchanged: not even the arrival stamp moves
  EXPECT_EQ(first->getOrderOfArrival(), arrival);

  parent->reorderChild(first, 0);
  visitRoot(parent);
  EXPECT_EQ(log, (Log{"draw second", "draw first"}));

  log.clear();
  second->setLocalZOrder(-5);
  visitRoot(parent);
  EXPECT_EQ(log, (Log{"draw second", "draw first"}));
  EXPECT_EQ(parent->getChildren().at(0), second);
}

TEST_F(NodeTest, LookUpsByTagAndName) {
  auto* parent = Node::create();
  auto* untagged = Node::create();
  auto* tagged = Node::create();
  parent->addChild(untagged);
  parent->addChild(tagged, 0, 7);
  auto* named = Node::create();
  parent->addChild(named, 0, std::string("hero"));

  EXPECT_EQ(parent->getChildByTag(7), tagged);
  EXPECT_EQ(parent->getChildByTag(Node::INVALID_TAG), untagged);  // the first child without a tag
  EXPECT_EQ(parent->getChildByTag(99), nullptr);
  EXPECT_EQ(parent->getChildByName("hero"), named);
  EXPECT_EQ(parent->getChildByName("her"), nullptr);

  parent->removeChildByTag(99);  // absent: nothing happens
  parent->removeChildByName("nobody");
  EXPECT_EQ(parent->getChildrenCount(), 3);
  parent->removeChildByName("hero");
  EXPECT_EQ(parent->getChildrenCount(), 2);
  EXPECT_EQ(named->getParent(), nullptr);
}

TEST_F(NodeTest, OnlyANodeGivenANameAnswersTheEmptyName) {
  auto* parent = Node::create();
  auto* byTag = Node::create();
  parent->addChild(byTag, 0, 3);  // never named
  EXPECT_EQ(parent->getChildByName(""), nullptr);
  auto* plain = Node::create();
  parent->addChild(plain);  // named "" by the add
  EXPECT_EQ(parent->getChildByName(""), plain);

  plain->setName("scout");
  EXPECT_EQ(parent->getChildByName(""), nullptr);
  EXPECT_EQ(parent->getChildByName("scout"), plain);
  plain->setName("");
  EXPECT_EQ(parent->getChildByName(""), plain);
  EXPECT_EQ(parent->getChildByName("scout"), nullptr);
  EXPECT_EQ(byTag->getName(), "");
}

TEST_F(NodeTest, EnumerateChildrenFollowsTheNamePatterns) {
  // root
  //   item1 (a)  -> leaf "x", "item22"
  //   item22     -> leaf "x"
  //   item2b
  auto* root = Node::create();
  auto make = [](Node* parent, const std::string& name) {
    auto* node = Node::create();
    parent->addChild(node, 0, name);
    return node;
  };
  Node* item1 = make(root, "item1");
  Node* item22 = make(root, "item22");
  make(root, "item2b");
  Node* x1 = make(item1, "x");
  Node* nested22 = make(item1, "item22");
  Node* x2 = make(item22, "x");

  struct Case {
    const char* pattern;
    std::vector<Node*> expected;
  };
  const Case cases[] = {
      {"item[0-9]+", {item1, item22}},  // each level must match the whole name
      {"item[0-9]{2}", {item22}},
      {"item1/x", {x1}},
      {"//x", {x1, x2}},  // each node's children before the search goes deeper
      {"//item22", {item22, nested22}},
      {"x", {}},
      {"item(", {}},  // not a regular expression: matches nothing
      {"item1/x/..", {}},
  };
  for (const Case& c : cases) {
    std::vector<Node*> found;
    const bool stopped = root->enumerateChildren(c.pattern, [&](Node* node) {
      found.push_back(node);
      return false;
    });
    EXPECT_FALSE(stopped) << c.pattern;
    EXPECT_EQ(found, c.expected) << c.pattern;
  }

  int calls = 0;
  EXPECT_TRUE(root->enumerateChildren("//x", [&](Node*) { return ++calls == 1; }));
  EXPECT_EQ(calls, 1);
}

namespace {

// Every node the search calls back, in order.
std::vector<Node*> matchesOf(Node* root, const std::string& pattern) {
  std::vector<Node*> found;
  root->enumerateChildren(pattern, [&found](Node* node) {
    found.push_back(node);
    return false;
  });
  return found;
}

Node* addNamed(Node* parent, const std::string& name) {
  auto* node = Node::create();
  parent->addChild(node, 0, name);
  return node;
}

}  // namespace

// Names of any length end in a result or a logged refusal: a plain level is compared as text,
// a pattern level is bounded in length and in what its repeat counts expand to, and a long
// child name is matched without the stack growing with it.
TEST_F(NodeTest, LongNamesAndPatternsEndInAResultOrARefusal) {
  const std::string longName(100000, 'a');
  auto* root = Node::create();
  auto* p = addNamed(root, "p");  // a long name among short ones
  Node* longChild = addNamed(p, longName);
  Node* shortChild = addNamed(p, "a1");
  auto* q = addNamed(root, "q");  // short names only, for patterns too dear for the long one
  Node* qShort = addNamed(q, "a1");
  Node* qLonger = addNamed(q, std::string(300, 'a'));
  const std::string atBound(gx::NamePattern::kMostCharacters - 2, 'a');
  const std::string deepGroup = std::string(100, '(') + "a" + std::string(100, ')');

  struct Case {
    std::string pattern;
    std::vector<Node*> expected;
    const char* refusal;  // the logged reason, or null
  };
  const Case cases[] = {
      {"p/" + longName, {longChild}, nullptr},          // plain text, any length
      {"//" + longName, {longChild}, nullptr},
      {"p/" + longName + "b", {}, nullptr},
      {"p/.*", {longChild, shortChild}, nullptr},       // a long name under a pattern
      {"p/a+", {longChild}, nullptr},
      {"p/[a{9999}]+", {longChild}, nullptr},           // a brace in a class is a member
      {"q/(a|b)*1", {qShort}, nullptr},
      {"q/" + atBound + ".*", {qLonger}, nullptr},      // at the bound: still a pattern
      {"q/" + atBound + "..*", {}, "longer than 256 characters"},
      {"q/" + std::string(100000, '('), {}, "longer than 256 characters"},
      {"q/(){2000}a1", {qShort}, nullptr},              // repeat counts multiply what they repeat
      {"q/(){2100}a1", {}, "more than 4096 terms"},
      {"q/((a{64}){64}){64}", {}, "more than 4096 terms"},
      {"q/" + deepGroup + "{40}", {}, "more than 4096 terms"},
      {"q/" + deepGroup + "*{20}", {}, "more than 4096 terms"},  // quantifiers and all
      {"q/" + deepGroup + "*{5}", {qLonger}, nullptr},
      {"q/a{2,}1", {}, nullptr},
      {"q/(a)\\1", {}, "back-reference"},
  };
  for (const Case& c : cases) {
    gxtest::LogCapture log;
    const std::string shown = c.pattern.substr(0, 40);
    EXPECT_EQ(matchesOf(root, c.pattern), c.expected) << shown;
    if (c.refusal == nullptr) {
      EXPECT_TRUE(log.lines().empty()) << shown;
    } else {
      EXPECT_TRUE(log.contains(std::string("Node::enumerateChildren: ") + "a level of the name")) << shown;
      EXPECT_TRUE(log.contains(c.refusal)) << shown;
    }
  }
}

// A name holds any number of levels, each made into a pattern before anything is matched: the
// pattern levels of one search share the bound on terms, so a name of a thousand dear levels is
// refused at once rather than compiled a thousand times.
TEST_F(NodeTest, ThePatternLevelsOfOneSearchShareTheBoundOnTerms) {
  auto* root = Node::create();
  Node* inner = addNamed(addNamed(root, "a1"), "a1");
  std::string thousandLevels;
  for (int i = 0; i < 1000; ++i) thousandLevels += "[[:alnum:]]{4000}/";
  struct Case {
    std::string pattern;
    std::vector<Node*> expected;
    bool refused;
  };
  const Case cases[] = {
      {"(){1000}a1/(){1000}a1", {inner}, false},
      {"(){1000}a1/(){1000}a1/(){100}", {}, true},
      {"a1/a1/" + std::string(5000, 'b'), {}, false},  // plain levels take no terms
      {thousandLevels + "a1", {}, true},
  };
  for (const Case& c : cases) {
    gxtest::LogCapture log;
    const std::string shown = c.pattern.substr(0, 40);
    EXPECT_EQ(matchesOf(root, c.pattern), c.expected) << shown;
    EXPECT_EQ(log.contains("Node::enumerateChildren: the levels of the name that are patterns expand to more than "
                           "4096 terms together"),
              c.refused)
        << shown;
  }
}

// A pattern level is matched against a name only while the match's work stays within a bound
// (the name's length by the pattern's size, and by the length again for each lookahead that
// nests), so that no search holds the frame. The search asks before it matches anything: one
// that would match a pattern against a name beyond the bound finds nothing, calls back nothing
// (not even for the short names it meets first) and logs one line.
TEST_F(NodeTest, ASearchBeyondTheBoundOnItsWorkIsRefusedWhole) {
  const std::string longName(100000, 'a');
  auto* root = Node::create();
  auto* p = addNamed(root, "p");
  Node* pShort = addNamed(p, "aa");
  Node* pLong = addNamed(p, longName);
  Node* pLongToo = addNamed(p, longName);
  auto* q = addNamed(root, "q");
  Node* qShort = addNamed(q, "aa");
  Node* qOrdinary = addNamed(q, std::string(40, 'a'));
  auto* deep = addNamed(addNamed(q, "x"), "y");
  Node* deepLong = addNamed(deep, longName);

  struct Case {
    std::string pattern;
    std::vector<Node*> expected;
    bool refused;
  };
  const Case cases[] = {
      {"p/(a*){1000}", {}, true},  // once a search of seconds
      {"//(a*){1000}", {}, true},
      {"(a*){1000}/..", {}, true},
      {"p/((?=a*)a)*", {}, true},  // a lookahead runs over the rest of the name at every step
      {"p/(a|b)*", {}, true},
      {"q/x/y/a*a", {}, true},
      {"q/[b-w]/y/(a)*", {}, true},  // a pattern level is taken to lead to every child
      {"q/(a*){1000}", {qShort, qOrdinary}, false},  // plain levels lead only to their names
      {"q/((?=a*)a)*", {qShort, qOrdinary}, false},
      {"//q", {q}, false},
      {"p/.*", {pShort, pLong, pLongToo}, false},  // a small pattern takes long names
      {"q/x/y/a+", {deepLong}, false},
  };
  for (const Case& c : cases) {
    gxtest::LogCapture log;
    EXPECT_EQ(matchesOf(root, c.pattern), c.expected) << c.pattern;
    const size_t refusals = std::count_if(log.lines().begin(), log.lines().end(), [](const std::string& line) {
      return line.find("Node::enumerateChildren: a level of the name is a pattern that would take too long to match "
                       "against a child's name of 100000 characters") != std::string::npos;
    });
    EXPECT_EQ(refusals, c.refused ? 1u : 0u) << c.pattern;
    EXPECT_EQ(log.lines().size(), refusals) << c.pattern;
  }
}

// At the edge of the bound: the longest name a pattern admits is found, one character more is
// refused, for a pattern of many terms, one of many captures and one with a lookahead.
TEST_F(NodeTest, TheLongestNameAPatternAdmitsIsFound) {
  for (const std::string pattern : {"(a*){1000}", "(a*)(a*)(a*)(a*)(a*)(a*)", "((?=a*)a)*", "a+"}) {
    const gx::NamePattern level(pattern);
    size_t longest = 0;
    for (size_t step = size_t(1) << 20; step != 0; step /= 2) {
      if (level.admits(longest + step)) longest += step;
    }
    ASSERT_TRUE(level.admits(longest)) << pattern;
    ASSERT_FALSE(level.admits(longest + 1)) << pattern;
    for (const size_t length : {longest, longest + 1}) {
      auto* root = Node::create();
      Node* child = addNamed(root, std::string(length, 'a'));
      gxtest::LogCapture log;
      const std::vector<Node*> expected = length == longest ? std::vector<Node*>{child} : std::vector<Node*>{};
      EXPECT_EQ(matchesOf(root, pattern), expected) << pattern << " against " << length;
      EXPECT_EQ(log.lines().size(), length == longest ? 0u : 1u) << pattern << " against " << length;
    }
  }
}

// A step of the matcher costs more once its thousands of states, or the copies of the captures
// that its match terms queue, no longer stay in the caches: such patterns admit only short
// names. Each name below was once admitted and took 14 to 76 ms in Release.
TEST_F(NodeTest, AMatcherTooLargeForTheCachesAdmitsOnlyShortNames) {
  std::string captures;
  for (int i = 0; i < 50; ++i) captures += "(a*)";
  const std::pair<std::string, size_t> cases[] = {
      {"(a*){1000}", 95},
      {"(.*){1000}", 95},
      {"(" + captures + "){19}", 1},  // 950 match terms, each queuing 51 captures a step
  };
  for (const auto& [pattern, length] : cases) {
    auto* root = Node::create();
    addNamed(root, std::string(length, 'a'));
    gxtest::LogCapture log;
    EXPECT_TRUE(matchesOf(root, pattern).empty()) << pattern << " against " << length;
    EXPECT_EQ(log.lines().size(), 1u) << pattern << " against " << length;
  }
}

// A name that the search's own callback makes too long is not matched: the bound holds inside
// the matcher too, not only in the search's check before it.
TEST_F(NodeTest, ANameMadeTooLongDuringTheSearchMatchesNothing) {
  auto* root = Node::create();
  Node* first = addNamed(root, "aa");
  Node* second = addNamed(root, "aa");
  std::vector<Node*> found;
  root->enumerateChildren("(a*){1000}", [&](Node* node) {
    found.push_back(node);
    second->setName(std::string(100000, 'a'));
    return false;
  });
  EXPECT_EQ(found, std::vector<Node*>{first});
}

TEST_F(NodeTest, ParentPatternSearchesTheChildrenOfEveryChild) {
  auto* root = Node::create();
  auto* a = Node::create();
  root->addChild(a, 0, std::string("a"));
  auto* leaf = Node::create();
  a->addChild(leaf, 0, std::string("leaf"));
  std::vector<Node*> found;
  root->enumerateChildren("leaf/..", [&](Node* node) {
    found.push_back(node);
    return false;
  });
  EXPECT_EQ(found, std::vector<Node*>{leaf});
}

TEST_F(NodeTest, AHiddenNodeDrawsNothingAndKeepsItsTransformChange) {
  Log log;
  auto* parent = RecordingNode::create("parent", &log);
  auto* child = RecordingNode::create("child", &log);
  parent->addChild(child);
  parent->setVisible(false);
  parent->setPosition(5, 5);
  visitRoot(parent);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(parent->transformChangedFlag());

  parent->setVisible(true);
  visitRoot(parent);
  EXPECT_EQ(log, (Log{"draw parent", "draw child"}));
  EXPECT_FALSE(parent->transformChangedFlag());
  EXPECT_TRUE(child->lastFlags & Node::DIRTY_TRANSFORM);
}

TEST_F(NodeTest, CleanVisitPassesNoDirtyFlagsToChildren) {
  Log log;
  auto* parent = RecordingNode::create("parent", &log);
  auto* child = RecordingNode::create("child", &log);
  parent->addChild(child);
  visitRoot(parent);
  visitRoot(parent);
  EXPECT_EQ(child->lastFlags, 0u);
  parent->setScale(2);
  visitRoot(parent);
  EXPECT_EQ(child->lastFlags, static_cast<uint32_t>(Node::DIRTY_TRANSFORM));
}

TEST_F(NodeTest, RemovingAChildReleasesItAndClearsItsParent) {
  auto* parent = Node::create();
  parent->retain();
  auto* child = Node::create();
  child->retain();
  const unsigned before = child->getReferenceCount();
  parent->addChild(child);
  EXPECT_EQ(child->getReferenceCount(), before + 1);
  child->removeFromParent();
  EXPECT_EQ(child->getParent(), nullptr);
  EXPECT_EQ(child->getReferenceCount(), before);
  parent->removeChild(child);  // no longer a child: nothing happens
  child->release();
  parent->release();
}

// A user object counts its own end, so a reference the node forgets to give back shows here
// (and as a leak under the sanitizer) and one it gives back twice ends the object early.
class CountedUserObject : public gx::Ref {
 public:
  explicit CountedUserObject(int* ended) : _ended(ended) {}
  ~CountedUserObject() override { ++*_ended; }

 private:
  int* _ended;
};

TEST_F(NodeTest, ANodeHoldsItsUserObjectUntilItIsReplacedOrTheNodeGoes) {
  int firstEnded = 0;
  int secondEnded = 0;
  auto* first = new CountedUserObject(&firstEnded);
  auto* second = new CountedUserObject(&secondEnded);
  auto* node = Node::create();
  node->retain();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();  // this test's reference is the only one

  node->setUserObject(first);
  first->release();  // the node's reference is now the only one
  node->setUserObject(first);  // the same object again: still held, once
  EXPECT_EQ(firstEnded, 0);
  EXPECT_EQ(first->getReferenceCount(), 1u);

  node->setUserObject(second);
  second->release();
  EXPECT_EQ(firstEnded, 0) << "let go, alive to the end of the frame";
  endFrame();
  EXPECT_EQ(firstEnded, 1);
  EXPECT_EQ(node->getUserObject(), second);

  node->release();
  endFrame();
  EXPECT_EQ(secondEnded, 1);
}

// A part that a node's derived destructor lets go and that reads its weak pointer back to the
// node on the way (as a bone's tween and display manager do) finds null, not a node half
// destroyed.
class WeakReader : public gx::Ref {
 public:
  explicit WeakReader(Node* node, std::vector<bool>* sawNull) : _node(node), _sawNull(sawNull) {}
  ~WeakReader() override { _sawNull->push_back(_node.get() == nullptr); }

 private:
  gx::WeakNodePtr _node;
  std::vector<bool>* _sawNull;
};

class NodeWithAPart : public Node {
 public:
  explicit NodeWithAPart(std::vector<bool>* sawNull) : _part(new WeakReader(this, sawNull)) {}
  ~NodeWithAPart() override { _part->release(); }

 private:
  WeakReader* _part;
};

TEST_F(NodeTest, WeakPointersReadNullBeforeAnyDestructorOfTheNodeRuns) {
  std::vector<bool> sawNull;
  auto* node = new NodeWithAPart(&sawNull);
  node->release();
  endFrame();
  EXPECT_EQ(sawNull, (std::vector<bool>{true}));
}

TEST_F(NodeTest, ClearingTheUserObjectReleasesItAndReadsNull) {
  int ended = 0;
  auto* object = new CountedUserObject(&ended);
  auto* node = Node::create();
  EXPECT_EQ(node->getUserObject(), nullptr);
  node->setUserObject(nullptr);  // nothing held yet: nothing happens
  node->setUserObject(object);
  object->release();
  node->setUserObject(nullptr);
  EXPECT_EQ(node->getUserObject(), nullptr);
  endFrame();
  EXPECT_EQ(ended, 1);
}

TEST_F(NodeTest, ProtectedChildrenStayOutOfTheOrdinaryListAndDrawBetweenIt) {
  Log log;
  auto* node = gx::ProtectedNode::create();
  node->addChild(RecordingNode::create("ordinary-1", &log), -1);
  node->addChild(RecordingNode::create("ordinary+1", &log), 1);
  node->addProtectedChild(RecordingNode::create("protected-1", &log), -1, 5);
  node->addProtectedChild(RecordingNode::create("protected+1", &log), 1);

  EXPECT_EQ(node->getChildrenCount(), 2);
  EXPECT_EQ(node->getChildByTag(5), nullptr);
  EXPECT_NE(node->getProtectedChildByTag(5), nullptr);
  visitRoot(node);
  EXPECT_EQ(log, (Log{"draw ordinary-1", "draw protected-1", "draw protected+1", "draw ordinary+1"}));

  node->removeAllChildren();
  EXPECT_EQ(node->getProtectedChildren().size(), 2);
  node->removeProtectedChildByTag(5);
  EXPECT_EQ(node->getProtectedChildren().size(), 1);
}

TEST_F(NodeTest, CameraMaskZeroHidesTheNodeButNotItsChildren) {
  Log log;
  auto* scene = gx::Scene::create();
  auto* parent = RecordingNode::create("parent", &log);
  auto* child = RecordingNode::create("child", &log);
  parent->addChild(child);
  scene->addChild(parent);
  parent->setCameraMask(0, false);
  scene->render(gx::Director::getInstance()->getRenderer());
  EXPECT_TRUE(log.empty());  // the default camera has not entered: the scene has no camera yet

  scene->onEnter();
  scene->render(gx::Director::getInstance()->getRenderer());
  EXPECT_EQ(log, (Log{"enter child", "enter parent", "draw child"}));
  scene->onExit();
}

// Adding a child searches its subtree for links only while one lives, so the count must follow
// every link exactly: one left over costs every later addChild a search, one missing lets an
// addChild close a circle unseen.
TEST_F(NodeTest, LinksAreCountedExactlyWhileTheyAreHeld) {
  struct Kind {
    const char* name;
    std::function<Node*()> make;
    std::function<void(Node*, Node*)> link;
  };
  const Kind kinds[] = {
      {"stencil", [] { return gx::ClippingNode::create(); },
       [](Node* node, Node* linked) { static_cast<gx::ClippingNode*>(node)->setStencil(linked); }},
      {"grid target", [] { return gx::NodeGrid::create(); },
       [](Node* node, Node* linked) { static_cast<gx::NodeGrid*>(node)->setTarget(linked); }},
  };
  for (const Kind& kind : kinds) {
    const int before = gx::NodeLinks::liveCount();
    Node* node = kind.make();
    node->retain();
    kind.link(node, Node::create());
    EXPECT_EQ(gx::NodeLinks::liveCount(), before + 1) << kind.name << ": set";
    kind.link(node, Node::create());
    EXPECT_EQ(gx::NodeLinks::liveCount(), before + 1) << kind.name << ": replaced";
    kind.link(node, node);
    EXPECT_EQ(gx::NodeLinks::liveCount(), before + 1) << kind.name << ": a refused link counts nothing";
    kind.link(node, nullptr);
    EXPECT_EQ(gx::NodeLinks::liveCount(), before) << kind.name << ": cleared";
    kind.link(node, Node::create());
    node->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(gx::NodeLinks::liveCount(), before) << kind.name << ": gone with its node";
  }
}

// Without a link anywhere the tree itself still refuses a circle, deep as it may be.
TEST_F(NodeTest, WithoutLinksADeepCircleIsRefusedAndADeepTreeTaken) {
  ASSERT_EQ(gx::NodeLinks::liveCount(), 0);
  Node* root = Node::create();
  Node* leaf = root;
  for (int depth = 0; depth < 100; ++depth) {
    Node* next = Node::create();
    leaf->addChild(next);
    leaf = next;
  }
  gxtest::LogCapture log;
  leaf->addChild(root);
  EXPECT_TRUE(log.contains("Node::addChild: the child is this node, one of its ancestors or draws one"));
  EXPECT_EQ(root->getParent(), nullptr);
  Node* other = Node::create();
  other->addChild(root);
  EXPECT_EQ(root->getParent(), other);
}

// The search for circles keeps its memory from one search to the next: nodes a search reached
// (one that stopped early, at its find, or one that grew the memory) must not count as reached
// in the next. A chain whose every node is both child and stencil of the one above reaches each
// node by two paths: it is searched once per node, not once per path.
TEST_F(NodeTest, EachSearchForCirclesStartsAfreshAndVisitsSharedNodesOnce) {
  constexpr int kDepth = 40;  // 2^40 paths
  Node* ancestor = Node::create();
  ancestor->retain();
  Node* first = Node::create();
  Node* second = Node::create();
  ancestor->addChild(first);
  ancestor->addChild(second);
  gx::ClippingNode* top = gx::ClippingNode::create();
  top->retain();
  gx::ClippingNode* level = top;
  for (int depth = 1; depth < kDepth; ++depth) {
    gx::ClippingNode* next = gx::ClippingNode::create();
    level->addChild(next);
    level->setStencil(next);
    level = next;
  }
  level->setStencil(ancestor);  // the bottom draws the ancestor of both parents
  Node* wide = Node::create();  // a subtree larger than any search before it
  wide->retain();
  for (int i = 0; i < 5000; ++i) wide->addChild(Node::create());

  for (int round = 0; round < 2; ++round) {
    for (Node* parent : {first, second}) {
      gxtest::LogCapture log;
      parent->addChild(top);
      EXPECT_TRUE(log.contains("Node::addChild: the child is this node, one of its ancestors or draws one"))
          << "round " << round;
      EXPECT_EQ(top->getParent(), nullptr);
    }
    Node* elsewhere = Node::create();
    elsewhere->addChild(wide);  // a whole search, growing the memory in the first round
    EXPECT_EQ(wide->getParent(), elsewhere);
    wide->removeFromParent();
  }
  Node* unrelated = Node::create();
  unrelated->addChild(top);
  EXPECT_EQ(top->getParent(), unrelated) << "a parent the chain does not lead to takes it";
  top->removeFromParent();
  top->release();
  wide->release();
  ancestor->release();
}

// An addChild searches what it adds only through the branches that hold a link: every link is
// counted on its holder and the holder's ancestors (getLinksBelow), and that count must follow
// it whatever road brought it into the added subtree. A branch left out of the count lets a
// circle close unseen; a count left over makes later adds search again. Each road below brings
// into `top` a link that leads to the node it returns; adding `top` under that node is refused
// while the link lives, taken once `unlink` has removed it, and top's count is back to zero.
TEST_F(NodeTest, EveryRoadThatBringsALinkIntoASubtreeKeepsItsAddsSearched) {
  struct Road {
    const char* name;
    // Links `top` to the node returned; sets `unlink` to what removes the link again.
    std::function<Node*(Node* top, std::function<void()>& unlink)> link;
  };
  const Road roads[] = {
      {"set on a holder already deep in the subtree",
       [](Node* top, std::function<void()>& unlink) {
         Node* middle = Node::create();
         top->addChild(middle);
         gx::ClippingNode* clip = gx::ClippingNode::create();
         middle->addChild(clip);
         Node* target = Node::create();
         clip->setStencil(target);
         unlink = [clip] { clip->setStencil(nullptr); };
         return target;
       }},
      {"held before its holder's branch was put in",
       [](Node* top, std::function<void()>& unlink) {
         gx::NodeGrid* grid = gx::NodeGrid::create();
         Node* target = Node::create();
         grid->setTarget(target);
         Node* middle = Node::create();
         middle->addChild(grid);
         top->addChild(middle);
         unlink = [middle] { middle->removeFromParent(); };
         return target;
       }},
      {"moved in from another tree",
       [](Node* top, std::function<void()>& unlink) {
         Node* elsewhere = Node::create();
         Node* branch = Node::create();
         elsewhere->addChild(branch);
         gx::ClippingNode* clip = gx::ClippingNode::create();
         Node* target = Node::create();
         clip->setStencil(target);
         branch->addChild(clip);
         EXPECT_EQ(elsewhere->getLinksBelow(), 1);
         clip->removeFromParent();
         EXPECT_EQ(elsewhere->getLinksBelow(), 0) << "the link left with its holder";
         top->addChild(clip);
         unlink = [clip] { clip->removeFromParent(); };
         return target;
       }},
      {"held by a protected child",
       [](Node* top, std::function<void()>& unlink) {
         gx::ProtectedNode* widget = gx::ProtectedNode::create();
         top->addChild(widget);
         gx::ClippingNode* clip = gx::ClippingNode::create();
         widget->addProtectedChild(clip);
         Node* target = Node::create();
         clip->setStencil(target);
         unlink = [widget, clip] { widget->removeProtectedChild(clip); };
         return target;
       }},
      {"reached through another link",
       [](Node* top, std::function<void()>& unlink) {
         gx::ClippingNode* clip = gx::ClippingNode::create();
         top->addChild(clip);
         gx::NodeGrid* grid = gx::NodeGrid::create();  // in no tree: only the stencil leads to it
         clip->setStencil(grid);
         Node* target = Node::create();
         grid->setTarget(target);
         unlink = [clip, grid] {
           grid->setTarget(nullptr);
           clip->removeFromParent();
         };
         return target;
       }},
      {"a toggle's sub-item",
       [](Node* top, std::function<void()>& unlink) {
         gx::MenuItemToggle* toggle = gx::MenuItemToggle::create();
         top->addChild(toggle);
         gx::MenuItem* item = gx::MenuItemLabel::create(Node::create());
         Node* target = Node::create();
         item->addChild(target);  // the sub-item is the target's parent
         toggle->addSubItem(item);
         unlink = [toggle] { toggle->setSubItems(gx::Vector<gx::MenuItem*>()); };
         return target;
       }},
      {"a multiplexer's layer",
       [](Node* top, std::function<void()>& unlink) {
         gx::LayerMultiplex* multiplex = gx::LayerMultiplex::create();
         top->addChild(multiplex);
         gx::Layer* layer = gx::Layer::create();
         multiplex->addLayer(layer);
         Node* target = Node::create();
         layer->addChild(target);
         unlink = [multiplex] { multiplex->removeFromParent(); };
         return target;
       }},
      {"a bone's child bone",
       [](Node* top, std::function<void()>& unlink) {
         studio::Armature* armature = studio::Armature::create();
         armature->addBone(studio::Bone::create("upper"), "");
         top->addChild(armature);
         studio::Bone* upper = armature->getBone("upper");
         studio::Bone* target = studio::Bone::create("loose");  // listed, with no node parent
         upper->addChildBone(target);
         unlink = [armature, upper, target] {
           upper->removeChildBone(target, false);
           armature->removeFromParent();
         };
         return target;
       }},
      {"a bone's display, changed on its entry behind the bone's back",
       [](Node* top, std::function<void()>& unlink) {
         studio::Armature* armature = studio::Armature::create();
         armature->addBone(studio::Bone::create("bone"), "");
         top->addChild(armature);
         studio::Bone* bone = armature->getBone("bone");
         bone->addDisplay(Node::create(), 0);
         Node* target = Node::create();
         studio::DecorativeDisplay* entry = bone->getDisplayManager()->getDecorativeDisplayByIndex(0);
         entry->setDisplay(target);
         unlink = [armature, entry] {
           entry->setDisplay(nullptr);
           armature->removeFromParent();
         };
         return target;
       }},
  };
  const char kRefused[] = "Node::addChild: the child is this node, one of its ancestors or draws one";
  for (const Road& road : roads) {
    Node* top = Node::create();
    std::function<void()> unlink;
    Node* target = road.link(top, unlink);
    {
      gxtest::LogCapture log;
      target->addChild(top);
      EXPECT_TRUE(log.contains(kRefused)) << road.name;
      EXPECT_EQ(top->getParent(), nullptr) << road.name;
    }
    unlink();
    EXPECT_EQ(top->getLinksBelow(), 0) << road.name << ": nothing left counted";
    target->addChild(top);
    EXPECT_EQ(top->getParent(), target) << road.name << ": taken once the link is gone";
    target->removeChild(top);
  }
}

// A node may name its parent by hand without being its child: its links count there too, and
// leave with it when it names another, or goes, or the parent goes first.
TEST_F(NodeTest, ALinkUnderAParentNamedByHandLeavesItsCountWithTheNode) {
  Node* parent = Node::create();
  parent->retain();
  gx::ClippingNode* clip = gx::ClippingNode::create();
  clip->retain();
  clip->setStencil(Node::create());
  clip->setParent(parent);
  EXPECT_EQ(parent->getLinksBelow(), 1);
  clip->setParent(nullptr);
  EXPECT_EQ(parent->getLinksBelow(), 0);
  clip->setParent(parent);
  clip->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();  // the clipping node goes
  EXPECT_EQ(parent->getLinksBelow(), 0) << "gone with its node";

  gx::ClippingNode* orphan = gx::ClippingNode::create();
  orphan->retain();
  orphan->setStencil(Node::create());
  orphan->setParent(parent);
  parent->release();
  gx::PoolManager::getInstance()->getCurrentPool()->clear();  // the parent goes first
  EXPECT_EQ(orphan->getParent(), nullptr);
  EXPECT_EQ(orphan->getLinksBelow(), 1);
  Node* next = Node::create();
  next->addChild(orphan);
  EXPECT_EQ(next->getLinksBelow(), 1);
  orphan->release();
}
