// The particle emitter node. It keeps a fixed pool of particle records, emits new ones at a
// configured rate with randomised start values, and advances the live ones every frame in
// one of two emitter modes: gravity (speed, gravity, radial and tangential acceleration) or
// radius (circling the emitter with a changing radius). Live particles always occupy the
// first records of the pool; a dying one is replaced by the last live record, so death is
// O(1) and the pool order is not the birth order.
//
// This class simulates only. ParticleSystemQuad turns each live particle into a textured
// quad, in its own array or in the shared atlas of a ParticleBatchNode. Emitters are
// described by property lists (initWithFile / initWithDictionary) or by the presets.
//
// Random start values come from the process-wide rand(); a test makes a run repeatable by
// seeding it with srand() before the first emission.
#pragma once

#include <string>
#include <vector>

#include "2d/Node.h"
#include "base/Protocols.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "base/Value.h"
#include "math/Vec2.h"

namespace gx {

class ParticleBatchNode;
class Texture2D;

// One particle. A plain record: the pool copies it whole when a particle dies.
struct sParticle {
  Vec2 pos;            // in the emitter's particle space (the node's own space)
  Vec2 startPos;       // the emitter's world position (free) or parent position (relative) at birth
  Color4F color;       // current colour
  Color4F deltaColor;  // colour change per second
  float size = 0.0f;   // current edge length
  float deltaSize = 0.0f;
  float rotation = 0.0f;  // degrees
  float deltaRotation = 0.0f;
  float timeToLive = 0.0f;      // seconds left
  unsigned int atlasIndex = 0;  // the particle's quad within the system's range of a batch atlas

  // Gravity mode.
  Vec2 dir;  // velocity, units per second
  float radialAccel = 0.0f;
  float tangentialAccel = 0.0f;

  // Radius mode.
  float angle = 0.0f;         // radians
  float angularSpeed = 0.0f;  // radians per second
  float radius = 0.0f;
  float deltaRadius = 0.0f;  // per second
};

class ParticleSystem : public Node, public TextureProtocol {
 public:
  enum class Mode { GRAVITY = 0, RADIUS = 1 };

  enum class PositionType {
    FREE = 0,      // particles stay where they were emitted when the emitter or its ancestors move
    RELATIVE = 1,  // particles stay in place when the emitter moves but follow its parent
    GROUPED = 2,   // particles move, rotate and scale with the emitter
  };

  // A duration that never ends; an end size or end radius equal to the start one.
  static constexpr float DURATION_INFINITY = -1.0f;
  static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
  static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;

  // The most particles a property list may ask for: far above any effect an editor makes,
  // small enough that a hostile count cannot make the pool and its quads exhaust memory.
  static constexpr int MAX_PARTICLES_FROM_FILE = 1 << 16;
  // The most particles a system may hold, however it is sized (a script's count, a setter):
  // by default as many as a property list may ask for. A game that draws larger systems
  // raises it; a count above it is refused, never allocated.
  static int getMaxTotalParticles();
  static void setMaxTotalParticles(int limit);

  static ParticleSystem* create(const std::string& plistFile);
  static ParticleSystem* createWithTotalParticles(int numberOfParticles);

  bool init() override;
  // A zeroed pool of `numberOfParticles` records and the emitter's switches at their
  // defaults; every other property keeps its value. False when the pool cannot be had.
  virtual bool initWithTotalParticles(int numberOfParticles);

  // --- property lists -------------------------------------------------------------------
  // Loads the property list at `plistFile` (through the search paths). A file that does not
  // exist leaves an empty system (no particles, no texture); a file that exists but holds no
  // dictionary is refused (logged).
  bool initWithFile(const std::string& plistFile);
  // Configures the system from a loaded dictionary; `dirname` (ending in "/" or empty) is
  // where the texture named in it is looked for. Keys that are read without a presence test
  // and are missing are added to the dictionary with an empty value. False (logged) for a
  // particle count outside 0..MAX_PARTICLES_FROM_FILE, an unknown emitter type and an
  // embedded image that cannot be decoded.
  bool initWithDictionary(ValueMap& dictionary, const std::string& dirname);
  bool initWithDictionary(ValueMap& dictionary);

  // --- emission -------------------------------------------------------------------------
  // Emits one particle; false when the pool is full.
  bool addParticle();
  void initParticle(sParticle* particle);
  void stopSystem();
  // Starts emitting again; the live particles die in the next update.
  void resetSystem();
  bool isFull() const { return _particleCount == _totalParticles; }

  // --- per frame ------------------------------------------------------------------------
  // One simulation step of `dt` seconds: emission, then every live particle.
  void update(float dt) override;
  virtual void updateWithNoTime();
  // Hooks for the drawing subclass: write a particle at its drawing position, and finish a
  // step. Empty here.
  virtual void updateQuadWithParticle(sParticle* particle, const Vec2& newPosition);
  virtual void postStep();

  void onEnter() override;
  void onExit() override;
  // Inside a batch node the batch moves the system's atlas range first.
  void setLocalZOrder(int localZOrder) override;

  // --- properties -----------------------------------------------------------------------
  virtual bool isAutoRemoveOnFinish() const { return _isAutoRemoveOnFinish; }
  virtual void setAutoRemoveOnFinish(bool value) { _isAutoRemoveOnFinish = value; }

  // Gravity mode.
  virtual const Vec2& getGravity() const { return _gravity; }
  virtual void setGravity(const Vec2& gravity) { _gravity = gravity; }
  virtual float getSpeed() const { return _speed; }
  virtual void setSpeed(float speed) { _speed = speed; }
  virtual float getSpeedVar() const { return _speedVar; }
  virtual void setSpeedVar(float speed) { _speedVar = speed; }
  virtual float getTangentialAccel() const { return _tangentialAccel; }
  virtual void setTangentialAccel(float t) { _tangentialAccel = t; }
  virtual float getTangentialAccelVar() const { return _tangentialAccelVar; }
  virtual void setTangentialAccelVar(float t) { _tangentialAccelVar = t; }
  virtual float getRadialAccel() const { return _radialAccel; }
  virtual void setRadialAccel(float t) { _radialAccel = t; }
  virtual float getRadialAccelVar() const { return _radialAccelVar; }
  virtual void setRadialAccelVar(float t) { _radialAccelVar = t; }
  virtual bool getRotationIsDir() const { return _rotationIsDir; }
  virtual void setRotationIsDir(bool t) { _rotationIsDir = t; }

  // Radius mode.
  virtual float getStartRadius() const { return _startRadius; }
  virtual void setStartRadius(float startRadius) { _startRadius = startRadius; }
  virtual float getStartRadiusVar() const { return _startRadiusVar; }
  virtual void setStartRadiusVar(float startRadiusVar) { _startRadiusVar = startRadiusVar; }
  virtual float getEndRadius() const { return _endRadius; }
  virtual void setEndRadius(float endRadius) { _endRadius = endRadius; }
  virtual float getEndRadiusVar() const { return _endRadiusVar; }
  virtual void setEndRadiusVar(float endRadiusVar) { _endRadiusVar = endRadiusVar; }
  virtual float getRotatePerSecond() const { return _rotatePerSecond; }
  virtual void setRotatePerSecond(float degrees) { _rotatePerSecond = degrees; }
  virtual float getRotatePerSecondVar() const { return _rotatePerSecondVar; }
  virtual void setRotatePerSecondVar(float degrees) { _rotatePerSecondVar = degrees; }

  virtual bool isActive() const { return _isActive; }
  virtual bool isBlendAdditive() const;
  virtual void setBlendAdditive(bool value);

  virtual ParticleBatchNode* getBatchNode() const { return _batchNode; }
  virtual void setBatchNode(ParticleBatchNode* batchNode);
  int getAtlasIndex() const { return _atlasIndex; }
  void setAtlasIndex(int index) { _atlasIndex = index; }

  int getParticleCount() const { return _particleCount; }
  float getDuration() const { return _duration; }
  void setDuration(float duration) { _duration = duration; }
  const Vec2& getSourcePosition() const { return _sourcePosition; }
  void setSourcePosition(const Vec2& pos) { _sourcePosition = pos; }
  const Vec2& getPosVar() const { return _posVar; }
  void setPosVar(const Vec2& pos) { _posVar = pos; }
  float getLife() const { return _life; }
  void setLife(float life) { _life = life; }
  float getLifeVar() const { return _lifeVar; }
  void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
  float getAngle() const { return _angle; }
  void setAngle(float angle) { _angle = angle; }
  float getAngleVar() const { return _angleVar; }
  void setAngleVar(float angleVar) { _angleVar = angleVar; }
  Mode getEmitterMode() const { return _emitterMode; }
  void setEmitterMode(Mode mode) { _emitterMode = mode; }
  float getStartSize() const { return _startSize; }
  void setStartSize(float startSize) { _startSize = startSize; }
  float getStartSizeVar() const { return _startSizeVar; }
  void setStartSizeVar(float sizeVar) { _startSizeVar = sizeVar; }
  float getEndSize() const { return _endSize; }
  void setEndSize(float endSize) { _endSize = endSize; }
  float getEndSizeVar() const { return _endSizeVar; }
  void setEndSizeVar(float sizeVar) { _endSizeVar = sizeVar; }
  const Color4F& getStartColor() const { return _startColor; }
  void setStartColor(const Color4F& color) { _startColor = color; }
  const Color4F& getStartColorVar() const { return _startColorVar; }
  void setStartColorVar(const Color4F& color) { _startColorVar = color; }
  const Color4F& getEndColor() const { return _endColor; }
  void setEndColor(const Color4F& color) { _endColor = color; }
  const Color4F& getEndColorVar() const { return _endColorVar; }
  void setEndColorVar(const Color4F& color) { _endColorVar = color; }
  float getStartSpin() const { return _startSpin; }
  void setStartSpin(float spin) { _startSpin = spin; }
  float getStartSpinVar() const { return _startSpinVar; }
  void setStartSpinVar(float pinVar) { _startSpinVar = pinVar; }
  float getEndSpin() const { return _endSpin; }
  void setEndSpin(float endSpin) { _endSpin = endSpin; }
  float getEndSpinVar() const { return _endSpinVar; }
  void setEndSpinVar(float endSpinVar) { _endSpinVar = endSpinVar; }
  float getEmissionRate() const { return _emissionRate; }
  void setEmissionRate(float rate) { _emissionRate = rate; }
  virtual int getTotalParticles() const { return _totalParticles; }
  // Changes the emission limit, kept within the pool this class allocated.
  virtual void setTotalParticles(int totalParticles);
  PositionType getPositionType() const { return _positionType; }
  void setPositionType(PositionType type) { _positionType = type; }

  void setOpacityModifyRGB(bool opacityModifyRGB) override { _opacityModifyRGB = opacityModifyRGB; }
  bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

  // --- TextureProtocol ------------------------------------------------------------------
  Texture2D* getTexture() const override { return _texture; }
  void setTexture(Texture2D* texture) override;
  void setBlendFunc(const BlendFunc& blendFunc) override;
  const BlendFunc& getBlendFunc() const override { return _blendFunc; }

  // --- what the loader and the tests read -----------------------------------------------
  const std::string& getPlistFile() const { return _plistFile; }
  const std::string& getConfigName() const { return _configName; }
  float getElapsed() const { return _elapsed; }
  float getEmitCounter() const { return _emitCounter; }
  int getYFlip() const { return _yCoordFlipped; }
  int getAllocatedParticles() const { return _allocatedParticles; }
  // The pool; records 0 .. getParticleCount() - 1 are the live particles.
  const sParticle* getParticles() const { return _particles.data(); }

  // A colour channel kept inside [0, 1], NaN as 0: what may reach a byte conversion.
  static float clampUnit(float channel);
  // Degrees to radians in single precision; emitted directions and spins depend on it.
  static constexpr float DEGREES_TO_RADIANS = 0.01745329238474369f;

 protected:
  ParticleSystem() = default;
  ~ParticleSystem() override;

  // Follows the texture's alpha: a premultiplied texture keeps the premultiplied blend
  // function and gets premultiplied vertex colours, a straight one switches to the
  // straight-alpha blend function.
  virtual void updateBlendFunc();

  // The loader's steps: the keys of both modes (false for an unknown mode), the mode's own
  // keys, and the texture.
  bool readEmitterKeys(ValueMap& dictionary);
  void readModeKeys(ValueMap& dictionary);
  bool readTexture(ValueMap& dictionary, const std::string& dirname);
  bool loadEmbeddedImage(const std::string& base64Text, const std::string& key);

  // A property-list key read as a plain real into a field.
  struct RealKey {
    const char* key;
    float ParticleSystem::*field;
  };
  static const RealKey kEmitterRealKeys[];
  static const RealKey kGravityRealKeys[];
  static const RealKey kRadiusRealKeys[];

  // Reallocates the pool to `count` zeroed records; false (pool unchanged) without memory.
  bool resizePool(int count);
  // Gives pool record i the atlas quad i, for i below `count`.
  void indexPoolForAtlas(int count);

  // Advances one live particle by `dt`: its motion in the emitter mode, colour, size, spin.
  void stepParticle(sParticle& particle, float dt);
  // Removes the dying record at the update cursor. True when the system left its parent
  // because it finished: it may be freed then, so the caller must not touch it any more.
  bool removeDeadParticle();

  bool _isAutoRemoveOnFinish = false;
  std::string _plistFile;  // full path of the property list this was loaded from
  float _elapsed = 0.0f;   // seconds emitting since the start or the last reset

  Vec2 _gravity;
  float _speed = 0.0f;
  float _speedVar = 0.0f;
  float _tangentialAccel = 0.0f;
  float _tangentialAccelVar = 0.0f;
  float _radialAccel = 0.0f;
  float _radialAccelVar = 0.0f;
  bool _rotationIsDir = false;

  float _startRadius = 0.0f;
  float _startRadiusVar = 0.0f;
  float _endRadius = 0.0f;
  float _endRadiusVar = 0.0f;
  float _rotatePerSecond = 0.0f;
  float _rotatePerSecondVar = 0.0f;

  std::vector<sParticle> _particles;  // the pool, _allocatedParticles records
  std::string _configName;            // the emitter's name in its property list
  float _emitCounter = 0.0f;          // emission accumulator, seconds
  int _particleIdx = 0;               // update cursor; after a step, the live count the quads show

  ParticleBatchNode* _batchNode = nullptr;  // the parent batch whose atlas holds the quads; not retained
  int _atlasIndex = 0;                      // this system's first quad in that atlas

  int _allocatedParticles = 0;
  bool _isActive = true;
  int _particleCount = 0;  // live particles: pool records 0 .. count - 1
  float _duration = 0.0f;  // seconds; DURATION_INFINITY never stops
  Vec2 _sourcePosition;
  Vec2 _posVar;
  float _life = 0.0f;
  float _lifeVar = 0.0f;
  float _angle = 0.0f;  // degrees, 0 = +x, counter-clockwise
  float _angleVar = 0.0f;
  Mode _emitterMode = Mode::GRAVITY;
  float _startSize = 0.0f;
  float _startSizeVar = 0.0f;
  float _endSize = 0.0f;
  float _endSizeVar = 0.0f;
  Color4F _startColor;
  Color4F _startColorVar;
  Color4F _endColor;
  Color4F _endColorVar;
  float _startSpin = 0.0f;
  float _startSpinVar = 0.0f;
  float _endSpin = 0.0f;
  float _endSpinVar = 0.0f;
  float _emissionRate = 0.0f;     // particles per second
  int _totalParticles = 0;        // the emission limit, at most the pool's size
  Texture2D* _texture = nullptr;  // retained
  BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
  bool _opacityModifyRGB = false;  // vertex colours premultiplied by their alpha
  int _yCoordFlipped = 1;          // multiplies every particle's vertical motion
  PositionType _positionType = PositionType::FREE;

 private:
  ParticleSystem(const ParticleSystem&) = delete;
  ParticleSystem& operator=(const ParticleSystem&) = delete;
};

}  // namespace gx
