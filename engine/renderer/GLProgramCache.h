// The process-wide store of shader programs by name: the 22 built-in programs under their
// fixed keys, and any program a caller adds under a key of its own. Nodes reach programs
// through the shared program states (GLProgramState::getOrCreateWithGLProgramName). After the
// GL context was recreated, reloadDefaultGLPrograms rebuilds the built-ins in place, so every
// holder of a built-in program keeps a valid object.
//
// A built-in program is compiled the first time its key is asked for, not when the cache is
// made: a game draws with a handful of them, and compiling all 22 (with a cold shader cache,
// on a software rasteriser) would be most of what it waits for before its first frame.
#pragma once

#include <bitset>
#include <string>
#include <unordered_map>

#include "base/Ref.h"

namespace gx {

class GLProgram;

class GLProgramCache : public Ref {
 public:
  // Built-in program types, the argument of loadDefaultGLProgram.
  enum {
    TYPE_POSITION_TEXTURE_COLOR,
    TYPE_POSITION_TEXTURE_COLOR_NO_MVP,
    TYPE_POSITION_TEXTURE_COLOR_ALPHA_TEST,
    TYPE_POSITION_TEXTURE_COLOR_ALPHA_TEST_NO_MV,
    TYPE_POSITION_COLOR,
    TYPE_POSITION_COLOR_TEXASPOINTSIZE,
    TYPE_POSITION_COLOR_NO_MVP,
    TYPE_POSITION_TEXTURE,
    TYPE_POSITION_TEXTURE_U_COLOR,
    TYPE_POSITION_TEXTURE_A8_COLOR,
    TYPE_POSITION_U_COLOR,
    TYPE_POSITION_LENGTH_TEXTURE_COLOR,
    TYPE_LABEL_DISTANCEFIELD_NORMAL,
    TYPE_LABEL_DISTANCEFIELD_GLOW,
    TYPE_LABEL_NORMAL,
    TYPE_LABEL_OUTLINE,
    TYPE_3D_POSITION,
    TYPE_3D_POSITION_TEXTURE,
    TYPE_3D_SKINPOSITION_TEXTURE,
    TYPE_3D_POSITION_NORMAL,
    TYPE_3D_POSITION_NORMAL_TEXTURE,
    TYPE_3D_SKINPOSITION_NORMAL_TEXTURE,
    TYPE_MAX,
  };

  // Creates the cache and its built-in programs on first use (a GL context must be current).
  static GLProgramCache* getInstance();
  static void destroyInstance();

  // A cache of its own, empty; scripts may make one beside the shared one.
  GLProgramCache() = default;
  ~GLProgramCache() override;

  // Drops the built-in programs stored so far; each is made anew when its key is next asked.
  void loadDefaultGLPrograms();
  // Rebuilds every built-in program in its existing object.
  void reloadDefaultGLPrograms();

  // The program stored under `key` (a built-in one made now if it was not yet), or null.
  GLProgram* getGLProgram(const std::string& key) const;
  // Stores `program` (retained) under `key`, releasing what was there; null only removes.
  void addGLProgram(GLProgram* program, const std::string& key);

  // The light-count macros put in front of the lit shaders.
  std::string getShaderMacrosForLight() const;

 protected:
  void loadDefaultGLProgram(GLProgram* program, int type);

 private:
  // Makes the built-in program of `type` and stores it; null when it cannot be made.
  GLProgram* makeBuiltIn(int type);

  std::unordered_map<std::string, GLProgram*> _programs;  // one reference per stored program
  // Built-in programs to make when their key is first asked for; a key given a program of a
  // caller's own (or removed) is no longer one of them.
  std::bitset<TYPE_MAX> _builtInsToMake;

  static GLProgramCache* s_sharedCache;
};

}  // namespace gx
