// The test module of the binding conventions: small engine classes of our own, bound by the
// tables in tests/lua/tables/ (binding module "conventions", Lua module "conv") and registered
// only in the script-test runner, so that every rule of the generated bindings is checked
// before a real module relies on it. The classes record what reached them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "2d/Node.h"
#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/ScriptHeldObject.h"
#include "base/Vector.h"
#include "math/Vec2.h"

struct lua_State;

namespace gxtest::conventions {

// A record of a kind scripts cannot name (as a runtime record of a real module is): no
// script value converts to it.
struct TrackRecord {
  int frame = 0;
};

// A class no binding module registers: an argument of it takes nil alone.
class ProbeSequence;

// A plain class hierarchy (not reference counted): results are pushed as their dynamic class.
class ProbeShape {
 public:
  virtual ~ProbeShape() = default;
  virtual std::string kind() const { return "shape"; }
};
class ProbeCircle : public ProbeShape {
 public:
  std::string kind() const override { return "circle"; }
  float radius = 3;
};

// A reference-counted probe.
class Probe : public gx::Ref {
 public:
  Probe();
  ~Probe() override;
  static Probe* make();

  void setName(const std::string& name) { _name = name; }
  const std::string& getName() const { return _name; }
  // Keeps the characters, or "<null>" when they are none (which never happens from a script).
  void setLabel(const char* label) { _label = label != nullptr ? label : "<null>"; }
  const std::string& getLabel() const { return _label; }
  void setFlag(bool flag) { _flag = flag; }
  bool getFlag() const { return _flag; }
  void setPoint(const gx::Vec2& point) { _point = point; }
  const gx::Vec2& getPoint() const { return _point; }
  void setTarget(gx::Node* target) { _target = target; }
  gx::Node* getTarget() const { return _target; }
  // Which arguments arrived: "a,b,c".
  std::string configure(int a, float b = 2, const std::string& c = "x");

  // Overloads of equal and of different counts; each says which ran.
  std::string pick(int value) { return "int " + std::to_string(value); }
  std::string pick(const std::string& value) { return "string " + value; }
  std::string pick() { return "none"; }
  std::string pick(int a, int b) { return "two " + std::to_string(a + b); }

  // A parameter that has no conversion, alone and among overloads.
  std::string useTrack(TrackRecord* track) { return track != nullptr ? "track" : "no track"; }
  std::string play(TrackRecord* track) { return track != nullptr ? "track" : "no track"; }
  std::string play(int frame) { return "frame " + std::to_string(frame); }

  // A parameter of an unregistered class: the engine function takes null.
  void setSequence(ProbeSequence* sequence) {
    _sequenceCalls++;
    _sequenceWasNull = sequence == nullptr;
  }
  int getSequenceCalls() const { return _sequenceCalls; }
  bool getSequenceWasNull() const { return _sequenceWasNull; }

  // A result of an unregistered class derived from Probe: pushed as "conv.Probe".
  Probe* getHidden();
  // A plain result typed by its dynamic class.
  ProbeShape* getShape() { return &_circle; }
  ProbeShape* getPlainShape() { return &_plain; }

  // Arrays as results.
  std::vector<float> getNumbers() const { return {1.5f, 2.5f, 3.5f}; }
  std::vector<std::string> getWords() const { return {"a", "b"}; }
  gx::Vector<Probe*> getProbes() const;

  static int sum(int a, int b = 10) { return a + b; }
  static std::string choose(int value) { return "int " + std::to_string(value); }
  static std::string choose(const std::string& value) { return "string " + value; }
  static std::string choose(int a, int b) { return "two " + std::to_string(a * b); }

 private:
  std::string _name;
  std::string _label;
  bool _flag = false;
  gx::Vec2 _point;
  gx::Node* _target = nullptr;  // not retained: the test keeps it alive
  int _sequenceCalls = 0;
  bool _sequenceWasNull = false;
  gx::RefPtr<Probe> _hidden;
  ProbeCircle _circle;
  ProbeShape _plain;
};

// The probe again, bound by entries whose parameters and results come from the methods' own
// types: scripts must see exactly what they see of a Probe bound by spelled entries.
class DeducedProbe : public Probe {
 public:
  enum class Mode { Off, Slow, Fast };
  void setMode(Mode mode) { _mode = mode; }
  Mode getMode() const { return _mode; }

 private:
  Mode _mode = Mode::Off;
};

// A record not derived from Ref whose "new" hands it to Lua's collector; the deletions are
// counted, so a test sees it freed exactly once.
class ProbeRecord {
 public:
  ~ProbeRecord() { ++s_deleted; }
  int getValue() const { return value; }
  void setValue(int v) { value = v; }
  static int deletedCount() { return s_deleted; }
  int value = 0;

 private:
  static int s_deleted;
};

// An engine object scripts hold as plain userdata that can die under them.
class ProbeHeld : public gx::ScriptHeldObject {
 public:
  // The one live object (made on demand); close deletes it.
  static ProbeHeld* open();
  static void close();
  int getValue() const { return 42; }
};

}  // namespace gxtest::conventions

// The generated module function of the test tables.
int register_all_gx_conventions(lua_State* L);
