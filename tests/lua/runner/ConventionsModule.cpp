/*
 * The probes' results differ in ownership: the autorelease pool, the probe itself or a file-wide
 * holder keeps the object alive.
 */
#include "ConventionsModule.h"

#include <cstdio>
#include <new>

namespace gxtest::conventions {

namespace {

// A probe of a class no table describes.
class HiddenProbe : public Probe {};

std::unique_ptr<ProbeHeld> s_held;

}  // namespace

int ProbeRecord::s_deleted = 0;

Probe::Probe() = default;
Probe::~Probe() = default;

Probe* Probe::make() {
  auto* probe = new (std::nothrow) Probe();
  // The pool later drops the creation reference, so a caller that keeps the probe must retain it.
  if (probe != nullptr) probe->autorelease();
  return probe;
}

std::string Probe::configure(int a, float b, const std::string& c) {
  // Longer results are cut to 63 characters; configure(1, 2, "x") gives "1,2,x", as %g drops
  // trailing zeros.
  char text[64];
  std::snprintf(text, sizeof(text), "%d,%g,%s", a, static_cast<double>(b), c.c_str());
  return text;
}

Probe* Probe::getHidden() {
  if (_hidden == nullptr) {
    _hidden = new HiddenProbe();
    _hidden->release();  // the RefPtr holds the one reference
  }
  return _hidden.get();
}

gx::Vector<Probe*> Probe::getProbes() const {
  gx::Vector<Probe*> probes;
  probes.pushBack(const_cast<Probe*>(this));
  return probes;
}

ProbeHeld* ProbeHeld::open() {
  if (s_held == nullptr) s_held = std::make_unique<ProbeHeld>();
  return s_held.get();
}

void ProbeHeld::close() {
  // Pointers from open() dangle from here on; the next open() makes a new object.
  s_held.reset();
}

}  // namespace gxtest::conventions
