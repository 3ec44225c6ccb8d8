// Macros shared by the whole engine: the create-function helper that every Ref-derived
// class with an argument-less `init` uses, the null-safe delete/release/retain helpers,
// the callback binders, and GX_ASSERT, an assertion that first tells the log and the
// script side what failed (so a script author sees the message and the script's stack)
// before a debug build stops.
#pragma once

#include <cassert>
#include <cstdlib>
#include <functional>
#include <new>

#include "base/RefPtr.h"

namespace gx {

// Reports a failed GX_ASSERT: hands the message to the installed script engine's
// `handleAssert` and, when the script side did not take it, logs "Assert failed: <message>".
// Returns whether the script side took it. Defined with the script engine interface.
bool reportAssertFailure(const char* message);

}  // namespace gx

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

// A static `create()` that builds the object, runs its `bool init()` and hands the new
// object's reference to the current autorelease pool; null when construction or `init` fails.
#define GX_CREATE_FUNC(TYPE)                                                                           \
  static TYPE* create() {                                                                              \
    return ::gx::createFrom(new (std::nothrow) TYPE(), [](TYPE* created) { return created->init(); }); \
  }

// ---------------------------------------------------------------------------
// Null-safe ownership helpers
// ---------------------------------------------------------------------------

#define GX_SAFE_DELETE(p) \
  do {                    \
    delete (p);           \
    (p) = nullptr;        \
  } while (0)

#define GX_SAFE_DELETE_ARRAY(p) \
  do {                          \
    delete[](p);                \
    (p) = nullptr;              \
  } while (0)

#define GX_SAFE_FREE(p) \
  do {                  \
    free(p);            \
    (p) = nullptr;      \
  } while (0)

#define GX_SAFE_RELEASE(p)              \
  do {                                  \
    if ((p) != nullptr) (p)->release(); \
  } while (0)

#define GX_SAFE_RELEASE_NULL(p) \
  do {                          \
    if ((p) != nullptr) {       \
      (p)->release();           \
      (p) = nullptr;            \
    }                           \
  } while (0)

#define GX_SAFE_RETAIN(p)              \
  do {                                 \
    if ((p) != nullptr) (p)->retain(); \
  } while (0)

#define GX_BREAK_IF(cond) \
  if (cond) break

// ---------------------------------------------------------------------------
// Callbacks: bind a member function to an object, leaving N arguments open
// ---------------------------------------------------------------------------

#define GX_CALLBACK_0(selector, target, ...) std::bind(&selector, target, ##__VA_ARGS__)
#define GX_CALLBACK_1(selector, target, ...) \
  std::bind(&selector, target, std::placeholders::_1, ##__VA_ARGS__)
#define GX_CALLBACK_2(selector, target, ...) \
  std::bind(&selector, target, std::placeholders::_1, std::placeholders::_2, ##__VA_ARGS__)
#define GX_CALLBACK_3(selector, target, ...)                                                        \
  std::bind(&selector, target, std::placeholders::_1, std::placeholders::_2, std::placeholders::_3, \
            ##__VA_ARGS__)

// ---------------------------------------------------------------------------
// Assertions
// ---------------------------------------------------------------------------

// Checks a caller's contract in debug builds. On failure the message goes to the script
// engine (which may raise a script error with its own stack) or to the log, then the
// program stops. Release builds compile the check away, so `cond` must have no effects.
#ifndef NDEBUG
#define GX_ASSERT(cond, msg)          \
  do {                                \
    if (!(cond)) {                    \
      ::gx::reportAssertFailure(msg); \
      assert(cond);                   \
    }                                 \
  } while (0)
#else
#define GX_ASSERT(cond, msg) \
  do {                       \
  } while (0)
#endif
