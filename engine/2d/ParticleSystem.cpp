/*
 * Builds particle emitters from a count or a property list and runs their simulation frame by
 * frame. Loading sizes the pool first, then reads the emitter keys, the keys of the chosen mode
 * and at last the texture, since each step relies on values the earlier ones set. Each update
 * emits into the record just past the live ones, then walks the live range with a cursor, where a
 * record is either removed or moved and handed to the drawing hook. The live count, the cursor and
 * the records' atlas indices are shared by these steps and must change together.
 */
#include "2d/ParticleSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "2d/ParticleBatchNode.h"
#include "base/Base64.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/ZipUtils.h"
#include "math/Mat4.h"
#include "math/Vec3.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace gx {

namespace {

// Radians to degrees in single precision, for rotation along the direction of flight.
constexpr float kParticleRadiansToDegrees = 57.295780181884766f;

// One random term in [-1, 1) from the process-wide generator.
float randomMinus1To1() {
  // The factor is 2^-31, so a draw of 0 gives -1 and a draw of 2^30 gives 2 * 0.5 - 1 = 0.
  return 2.0f * (static_cast<float>(std::rand()) * 4.656612873077393e-10f) - 1.0f;
}

}  // namespace

float ParticleSystem::clampUnit(float channel) {
  // The test is negated because comparisons with NaN are false: NaN lands here and becomes 0,
  // whereas std::min(channel, 1.0f) alone would return it unchanged.
  if (!(channel > 0.0f)) return 0.0f;
  return std::min(channel, 1.0f);
}

namespace {

// A birth colour, each channel kept inside [0, 1].
Color4F randomColor(const Color4F& base, const Color4F& variance) {
  // Clamping comes after the variance is added: base 0.9 with spread 0.3 and a draw of 0.5 makes
  // 1.05, which is stored as 1.
  const auto channel = [](float value, float spread) {
    return ParticleSystem::clampUnit(value + spread * randomMinus1To1());
  };
  // Separate statements: the draws must happen in channel order.
  const float r = channel(base.r, variance.r);
  const float g = channel(base.g, variance.g);
  const float b = channel(base.b, variance.b);
  const float a = channel(base.a, variance.a);
  return Color4F(r, g, b, a);
}

// ---------------------------------------------------------------------------
// Property-list values
// ---------------------------------------------------------------------------
// The format's conversions are lenient (a real read as an integer is truncated, text is
// parsed as a number), which Value's own conversions are. A key read without a presence
// test is added to the dictionary when missing, as loaders of the format always did.

float readFloat(ValueMap& dictionary, const char* key) {
  return dictionary[key].asFloat();
}

int readInt(ValueMap& dictionary, const char* key) {
  return dictionary[key].asInt();
}

// The prefix is completed with the channel name, so "startColor" reads startColorRed,
// startColorGreen, startColorBlue and startColorAlpha.
Color4F readColor(ValueMap& dictionary, const std::string& prefix) {
  return Color4F(
      readFloat(dictionary, (prefix + "Red").c_str()), readFloat(dictionary, (prefix + "Green").c_str()),
      readFloat(dictionary, (prefix + "Blue").c_str()), readFloat(dictionary, (prefix + "Alpha").c_str()));
}

// A blend factor stored as a real, converted as the devices the files were made for
// convert: saturated to the unsigned 32-bit range, NaN as 0.
GLenum blendFactorFromReal(float value) {
  if (!(value > 0.0f)) return 0;
  // Converting a float outside the target's range is undefined in C++, so both ends are handled
  // before the cast. The bound is 2^32 because a float cannot hold 2^32 - 1 exactly.
  if (value >= 4294967296.0f) return 0xFFFFFFFFu;
  return static_cast<GLenum>(value);
}

// The texture file named in a property list, looked for beside the list: the list's folder
// replaces the folder the name gives.
std::string resolveTextureName(const std::string& textureName, const std::string& dirname) {
  // With the list in "fx/", the name "images/fire.png" becomes "fx/fire.png": only the part after
  // the last slash survives.
  const size_t slash = textureName.rfind('/');
  if (slash != std::string::npos) {
    if (!dirname.empty() && dirname != textureName.substr(0, slash + 1)) {
      return dirname + textureName.substr(slash + 1);
    }
    return textureName;
  }
  // An empty name stays empty instead of turning into the bare folder, because readTexture takes
  // an empty name to mean that there is no file to load.
  if (!dirname.empty() && !textureName.empty()) return dirname + textureName;
  return textureName;
}

// Lets a unique_ptr own the buffers that the base64 and inflate calls hand back, which are
// released with free and not with delete[].
struct FreeDeleter {
  void operator()(unsigned char* bytes) const { std::free(bytes); }
};
using MallocBytes = std::unique_ptr<unsigned char, FreeDeleter>;

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
  // The object is constructed here, inside a member, because the constructor is protected. The
  // lambda supplies the initialisation step, whose result tells whether the system is usable.
  return gx::createFrom(new (std::nothrow) ParticleSystem(),
                        [&](ParticleSystem* system) { return system->initWithFile(plistFile); });
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int numberOfParticles) {
  return gx::createFrom(new (std::nothrow) ParticleSystem(), [&](ParticleSystem* system) {
    return system->initWithTotalParticles(numberOfParticles);
  });
}

ParticleSystem::~ParticleSystem() {
  // Gives back the reference that setTexture took. The batch node is not retained, so there is
  // nothing to release for it.
  if (_texture != nullptr) _texture->release();
}

bool ParticleSystem::init() {
  return initWithTotalParticles(150);
}

namespace {
// The setting behind getMaxTotalParticles; main thread only, as every node is.
int maxTotalParticles = ParticleSystem::MAX_PARTICLES_FROM_FILE;
}  // namespace

int ParticleSystem::getMaxTotalParticles() {
  return maxTotalParticles;
}

void ParticleSystem::setMaxTotalParticles(int limit) {
  // A negative limit becomes 0, which still admits empty systems. The limit is compared when a
  // pool is sized, so systems that already have one are not shrunk.
  maxTotalParticles = std::max(limit, 0);
}

bool ParticleSystem::initWithTotalParticles(int numberOfParticles) {
  if (numberOfParticles > maxTotalParticles) {
    log("ParticleSystem: %d particles are more than the limit of %d", numberOfParticles, maxTotalParticles);
    return false;
  }
  // Nothing has been changed before this point, so a refused or failed size leaves the system as
  // it was. Negative counts are refused inside resizePool.
  if (!resizePool(numberOfParticles)) return false;
  _totalParticles = numberOfParticles;
  _allocatedParticles = numberOfParticles;
  // The live count must never reach past the new pool. Records still counted as live are now
  // zeroed, with no time left, so the next update removes them.
  _particleCount = std::min(_particleCount, numberOfParticles);
  // Fresh records all carry atlas index 0; without renumbering, every particle in a batch would
  // claim the same quad.
  if (_batchNode != nullptr) indexPoolForAtlas(numberOfParticles);

  // These switches are overwritten on each initialisation, so a caller has to choose its mode,
  // blend function and position type afterwards, as initWithDictionary does.
  _isActive = true;
  _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
  _positionType = PositionType::FREE;
  _emitterMode = Mode::GRAVITY;
  _isAutoRemoveOnFinish = false;
  return true;
}

bool ParticleSystem::resizePool(int count) {
  if (count < 0) return false;
  try {
    // The new pool is built completely before the swap, so a failed allocation leaves the old
    // records in place. After the swap the local vector holds the old pool and frees it on leaving
    // the block.
    std::vector<sParticle> pool(static_cast<size_t>(count));
    _particles.swap(pool);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void ParticleSystem::indexPoolForAtlas(int count) {
  // Bounded by the pool as well, since the count comes from the caller and may differ from the
  // number of records.
  const int records = std::min(count, static_cast<int>(_particles.size()));
  for (int i = 0; i < records; ++i)
    _particles[static_cast<size_t>(i)].atlasIndex = static_cast<unsigned int>(i);
}

// ---------------------------------------------------------------------------
// Property lists
// ---------------------------------------------------------------------------

bool ParticleSystem::initWithFile(const std::string& plistFile) {
  FileUtils* files = FileUtils::getInstance();
  _plistFile = files->fullPathForFilename(plistFile);
  ValueMap dictionary;
  // A path that cannot be resolved is not an error: the empty dictionary goes through the normal
  // loader and gives a system with 0 particles. A file that was found but yields nothing is
  // refused below.
  if (_plistFile.empty()) {
    log("ParticleSystem: no property list \"%s\"; the system stays empty", plistFile.c_str());
  } else {
    dictionary = files->getValueMapFromFile(_plistFile);
    if (dictionary.empty()) {
      log("ParticleSystem: \"%s\" holds no emitter description", _plistFile.c_str());
      return false;
    }
  }
  // The folder is taken from the name as the caller gave it, not from the resolved path:
  // "fx/fire.plist" gives "fx/", and "fire.plist" gives an empty folder.
  const size_t slash = plistFile.rfind('/');
  const std::string dirname = slash == std::string::npos ? std::string() : plistFile.substr(0, slash + 1);
  return initWithDictionary(dictionary, dirname);
}

bool ParticleSystem::initWithDictionary(ValueMap& dictionary) {
  return initWithDictionary(dictionary, "");
}

bool ParticleSystem::initWithDictionary(ValueMap& dictionary, const std::string& dirname) {
  const int maxParticles = readInt(dictionary, "maxParticles");
  // Checked before any allocation, so an absurd count in a file never reaches the pool.
  if (maxParticles < 0 || maxParticles > MAX_PARTICLES_FROM_FILE) {
    log("ParticleSystem: maxParticles %d is outside 0..%d", maxParticles, MAX_PARTICLES_FROM_FILE);
    return false;
  }
  // This has to run before the keys are read, because it resets the blend function and the emitter
  // mode that readEmitterKeys then fills in.
  if (!initWithTotalParticles(maxParticles)) {
    log("ParticleSystem: no memory for %d particles", maxParticles);
    return false;
  }
  // Sets the emitter mode and the configuration name, and readModeKeys branches on both.
  if (!readEmitterKeys(dictionary)) return false;
  readModeKeys(dictionary);

  _life = readFloat(dictionary, "particleLifespan");
  _lifeVar = readFloat(dictionary, "particleLifespanVariance");
  // The rate that keeps the pool just full: 100 particles living 2 seconds need 50 births per
  // second. A lifespan of 0 gives an infinite rate, which update turns into an interval of 0, so a
  // single step with time in it fills the pool.
  _emissionRate = static_cast<float>(_totalParticles) / _life;

  // A batch node supplies the texture of all its systems.
  if (_batchNode != nullptr) return true;
  // Cleared before the texture is read, because setTexture may turn it on again through
  // updateBlendFunc.
  _opacityModifyRGB = false;
  if (!readTexture(dictionary, dirname)) return false;

  auto flip = dictionary.find("yCoordFlipped");
  // Lists without the key get 1, which leaves the motion unflipped. Using find keeps the missing
  // key out of the dictionary.
  _yCoordFlipped = flip != dictionary.end() ? flip->second.asInt() : 1;
  return true;
}

// The keys read as plain reals, by emitter mode, and the fields they set.
const ParticleSystem::RealKey ParticleSystem::kEmitterRealKeys[] = {
    {"angle", &ParticleSystem::_angle},
    {"angleVariance", &ParticleSystem::_angleVar},
    {"duration", &ParticleSystem::_duration},
    {"startParticleSize", &ParticleSystem::_startSize},
    {"startParticleSizeVariance", &ParticleSystem::_startSizeVar},
    {"finishParticleSize", &ParticleSystem::_endSize},
    {"finishParticleSizeVariance", &ParticleSystem::_endSizeVar},
    {"rotationStart", &ParticleSystem::_startSpin},
    {"rotationStartVariance", &ParticleSystem::_startSpinVar},
    {"rotationEnd", &ParticleSystem::_endSpin},
    {"rotationEndVariance", &ParticleSystem::_endSpinVar},
};

// Read in a loop by readModeKeys, so another plain float of this mode needs only a new row here.
const ParticleSystem::RealKey ParticleSystem::kGravityRealKeys[] = {
    {"speed", &ParticleSystem::_speed},
    {"speedVariance", &ParticleSystem::_speedVar},
    {"radialAcceleration", &ParticleSystem::_radialAccel},
    {"radialAccelVariance", &ParticleSystem::_radialAccelVar},
    {"tangentialAcceleration", &ParticleSystem::_tangentialAccel},
    {"tangentialAccelVariance", &ParticleSystem::_tangentialAccelVar},
};

// The other radius keys are left out on purpose: maxRadius, minRadius and rotatePerSecond are
// converted according to the configuration name, and minRadiusVariance is optional.
const ParticleSystem::RealKey ParticleSystem::kRadiusRealKeys[] = {
    {"maxRadiusVariance", &ParticleSystem::_startRadiusVar},
    {"rotatePerSecondVariance", &ParticleSystem::_rotatePerSecondVar},
};

bool ParticleSystem::readEmitterKeys(ValueMap& dictionary) {
  // Read first, since the conversion of the blend source below and of the radius values in
  // readModeKeys depends on whether the name is empty.
  _configName = dictionary["configName"].asString();
  for (const RealKey& real : kEmitterRealKeys) this->*real.field = readFloat(dictionary, real.key);
  // Files that carry a configuration name store the factors as reals.
  _blendFunc.src = _configName.empty() ? static_cast<GLenum>(readInt(dictionary, "blendFuncSource"))
                                       : blendFactorFromReal(readFloat(dictionary, "blendFuncSource"));
  _blendFunc.dst = static_cast<GLenum>(readInt(dictionary, "blendFuncDestination"));

  _startColor = readColor(dictionary, "startColor");
  _startColorVar = readColor(dictionary, "startColorVariance");
  _endColor = readColor(dictionary, "finishColor");
  _endColorVar = readColor(dictionary, "finishColorVariance");

  // The emitter's place in the file is the node's position, not the source position.
  const float x = readFloat(dictionary, "sourcePositionx");
  const float y = readFloat(dictionary, "sourcePositiony");
  setPosition(Vec2(x, y));
  _posVar.x = readFloat(dictionary, "sourcePositionVariancex");
  _posVar.y = readFloat(dictionary, "sourcePositionVariancey");

  const int emitterType = readInt(dictionary, "emitterType");
  // The number is checked before it is cast, so _emitterMode only receives one of the two modes
  // from here. When the type is refused, the fields read above have already been overwritten.
  if (emitterType != static_cast<int>(Mode::GRAVITY) && emitterType != static_cast<int>(Mode::RADIUS)) {
    log("ParticleSystem: unknown emitterType %d", emitterType);
    return false;
  }
  _emitterMode = static_cast<Mode>(emitterType);
  return true;
}

void ParticleSystem::readModeKeys(ValueMap& dictionary) {
  if (_emitterMode == Mode::GRAVITY) {
    _gravity.x = readFloat(dictionary, "gravityx");
    _gravity.y = readFloat(dictionary, "gravityy");
    for (const RealKey& real : kGravityRealKeys) this->*real.field = readFloat(dictionary, real.key);
    _rotationIsDir = dictionary["rotationIsDir"].asBool();
    return;
  }
  // Files that carry a configuration name store these three as whole numbers.
  const bool wholeNumbers = !_configName.empty();
  // With a configuration name a stored 12.7 is read as 12; without one it stays 12.7.
  auto readRadiusValue = [&](const char* key) {
    return wholeNumbers ? static_cast<float>(readInt(dictionary, key)) : readFloat(dictionary, key);
  };
  // Particles start at the maximum radius and end at the minimum one, so an ordinary list
  // describes an inward spiral.
  _startRadius = readRadiusValue("maxRadius");
  _endRadius = readRadiusValue("minRadius");
  _rotatePerSecond = readRadiusValue("rotatePerSecond");
  for (const RealKey& real : kRadiusRealKeys) this->*real.field = readFloat(dictionary, real.key);
  // Looked up with find, so a list without this key counts as variance 0 and its dictionary is
  // left unchanged.
  auto minRadiusVariance = dictionary.find("minRadiusVariance");
  _endRadiusVar = minRadiusVariance != dictionary.end() ? minRadiusVariance->second.asFloat() : 0.0f;
}

bool ParticleSystem::readTexture(ValueMap& dictionary, const std::string& dirname) {
  const std::string textureName = resolveTextureName(dictionary["textureFileName"].asString(), dirname);

  Texture2D* texture = nullptr;
  if (!textureName.empty()) {
    // A missing file is no failure here (the embedded image may stand in), so no notice.
    FileUtils* files = FileUtils::getInstance();
    // The previous setting is saved and put back after the load, as it belongs to the shared
    // FileUtils instance and not to this system.
    const bool notify = files->isPopupNotify();
    files->setPopupNotify(false);
    texture = _director->getTextureCache()->addImage(textureName);
    files->setPopupNotify(notify);
  }
  if (texture != nullptr) {
    setTexture(texture);
    return true;
  }
  auto imageData = dictionary.find("textureImageData");
  // A list with neither a loadable file nor embedded data still counts as loaded; the system then
  // has no new texture.
  if (imageData == dictionary.end()) return true;
  const std::string text = imageData->second.asString();
  if (text.empty()) return true;
  // The resolved file name still serves as the cache key, although the pixels come from the list
  // itself.
  return loadEmbeddedImage(text, textureName);
}

bool ParticleSystem::loadEmbeddedImage(const std::string& base64Text, const std::string& key) {
  // The decoder takes its length as an unsigned int and reports the result as an int, so longer
  // text could not be passed on without being cut.
  if (base64Text.size() > static_cast<size_t>(INT_MAX)) {
    log("ParticleSystem: the embedded image is too large");
    return false;
  }
  unsigned char* decodedBytes = nullptr;
  const int decodedLength = base64Decode(reinterpret_cast<const unsigned char*>(base64Text.data()),
                                         static_cast<unsigned int>(base64Text.size()), &decodedBytes);
  // Ownership is taken before the result is checked, so the early returns below free the buffer
  // too. The inflated buffer is handled the same way.
  const MallocBytes decoded(decodedBytes);
  if (decoded == nullptr || decodedLength <= 0) {
    log("ParticleSystem: the embedded image is not base64 text");
    return false;
  }
  // Inflation is bounded by ZipUtils' inflate limit, so a small hostile stream cannot
  // expand without end.
  unsigned char* inflatedBytes = nullptr;
  // The text holds a compressed image file: base64 is undone first, then the compression, and only
  // then is the result parsed as an image.
  const ssize_t inflatedLength = ZipUtils::inflateMemory(decoded.get(), decodedLength, &inflatedBytes);
  const MallocBytes inflated(inflatedBytes);
  if (inflated == nullptr || inflatedLength <= 0) {
    log("ParticleSystem: the embedded image cannot be inflated (no zlib or gzip stream, or too large)");
    return false;
  }
  auto* image = new (std::nothrow) Image();
  // The null test comes first because the nothrow form of new returns null when memory is short;
  // the failure then ends in the same log line as an unreadable image.
  const bool decodedImage = image != nullptr && image->initWithImageData(inflated.get(), inflatedLength);
  if (decodedImage) {
    setTexture(_director->getTextureCache()->addImage(image, key));
  } else {
    log("ParticleSystem: the embedded image cannot be decoded");
  }
  // Drops the reference that came with new, on success and on failure alike.
  if (image != nullptr) image->release();
  return decodedImage;
}

// ---------------------------------------------------------------------------
// Emission
// ---------------------------------------------------------------------------

bool ParticleSystem::addParticle() {
  // The emission limit and the pool size are separate values, so the second test guards the record
  // access below whatever the limit says.
  if (isFull() || _particleCount >= static_cast<int>(_particles.size())) return false;
  // The record just past the live range is filled before the count grows to include it.
  initParticle(&_particles[static_cast<size_t>(_particleCount)]);
  ++_particleCount;
  return true;
}

void ParticleSystem::initParticle(sParticle* particle) {
  // The draws follow a fixed order, so a seeded generator gives the same particles.
  particle->timeToLive = std::max(0.0f, _life + _lifeVar * randomMinus1To1());
  // If this is 0, the divisions below give infinities or NaN. They are never used, because update
  // removes a record with no time left before stepParticle reads its rates.
  const float ttl = particle->timeToLive;

  // In radius mode stepParticle computes the position anew from angle and radius, but these two
  // draws still take their place in the random sequence.
  particle->pos.x = _sourcePosition.x + _posVar.x * randomMinus1To1();
  particle->pos.y = _sourcePosition.y + _posVar.y * randomMinus1To1();

  const Color4F start = randomColor(_startColor, _startColorVar);
  const Color4F end = randomColor(_endColor, _endColorVar);
  particle->color = start;
  // Rates per second that carry the start colour to the end colour over the lifetime: red from 0.2
  // to 0.8 in 3 seconds changes by 0.2 per second.
  particle->deltaColor = Color4F((end.r - start.r) / ttl, (end.g - start.g) / ttl, (end.b - start.b) / ttl,
                                 (end.a - start.a) / ttl);

  const float startSize = std::max(0.0f, _startSize + _startSizeVar * randomMinus1To1());
  particle->size = startSize;
  // With this marker no end size is drawn, so such an emitter uses one random number fewer per
  // particle.
  if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
    particle->deltaSize = 0.0f;
  } else {
    const float endSize = std::max(0.0f, _endSize + _endSizeVar * randomMinus1To1());
    particle->deltaSize = (endSize - startSize) / ttl;
  }

  const float startSpin = _startSpin + _startSpinVar * randomMinus1To1();
  const float endSpin = _endSpin + _endSpinVar * randomMinus1To1();
  particle->rotation = startSpin;
  particle->deltaRotation = (endSpin - startSpin) / ttl;

  // Grouped particles get no start position, and a reused record may still hold an old one; update
  // does not read it for that type.
  if (_positionType == PositionType::FREE) {
    particle->startPos = convertToWorldSpace(Vec2::ZERO);
  } else if (_positionType == PositionType::RELATIVE) {
    particle->startPos = _position;
  }

  const float angle = (_angle + _angleVar * randomMinus1To1()) * DEGREES_TO_RADIANS;
  if (_emitterMode == Mode::GRAVITY) {
    const Vec2 direction(std::cos(angle), std::sin(angle));
    const float speed = _speed + _speedVar * randomMinus1To1();
    particle->dir = direction * speed;
    particle->radialAccel = _radialAccel + _radialAccelVar * randomMinus1To1();
    particle->tangentialAccel = _tangentialAccel + _tangentialAccelVar * randomMinus1To1();
    // Replaces the start spin drawn above, while deltaRotation still applies. The negative factor
    // turns the counter-clockwise angle of atan2 around: flight straight up, (0, 1), gives -90
    // degrees.
    if (_rotationIsDir)
      particle->rotation = std::atan2(particle->dir.y, particle->dir.x) * -kParticleRadiansToDegrees;
  } else {
    const float startRadius = _startRadius + _startRadiusVar * randomMinus1To1();
    // Drawn even when the end radius equals the start one, so the marker does not shift the later
    // draws. From radius 100 to 20 in 4 seconds the rate is -20 per second.
    const float endRadius = _endRadius + _endRadiusVar * randomMinus1To1();
    particle->radius = startRadius;
    particle->deltaRadius =
        _endRadius == START_RADIUS_EQUAL_TO_END_RADIUS ? 0.0f : (endRadius - startRadius) / ttl;
    particle->angle = angle;
    particle->angularSpeed =
        (_rotatePerSecond + _rotatePerSecondVar * randomMinus1To1()) * DEGREES_TO_RADIANS;
  }
}

// Ends emission only: live particles keep moving in update until their time runs out. Clearing the
// accumulator keeps leftover time from causing births after a restart.
void ParticleSystem::stopSystem() {
  _isActive = false;
  _elapsed = _duration;
  _emitCounter = 0.0f;
}

void ParticleSystem::resetSystem() {
  _isActive = true;
  _elapsed = 0.0f;
  // The time left is zeroed instead of the live count, so that each death still passes through
  // removeDeadParticle, which also disables its quad in a batch.
  for (int i = 0; i < _particleCount; ++i) _particles[static_cast<size_t>(i)].timeToLive = 0.0f;
}

// ---------------------------------------------------------------------------
// Per frame
// ---------------------------------------------------------------------------

void ParticleSystem::onEnter() {
  Node::onEnter();
  // Scheduling follows the node's time on stage. Neither hook touches the pool, so a system that
  // leaves and returns resumes with the particles it had.
  scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit() {
  unscheduleUpdate();
  Node::onExit();
}

void ParticleSystem::setLocalZOrder(int localZOrder) {
  // Node's setter stores the new z-order before it tells the parent, and the batch node
  // takes a child whose z-order already equals the new one as in place: it must hear of
  // the change first.
  if (_batchNode != nullptr && _parent == _batchNode && localZOrder != _localZOrder) {
    _batchNode->reorderChild(this, localZOrder);
    return;
  }
  Node::setLocalZOrder(localZOrder);
}

void ParticleSystem::updateWithNoTime() {
  // A step of zero seconds moves nothing but still passes every live particle to
  // updateQuadWithParticle, which refreshes the drawing positions.
  update(0.0f);
}

void ParticleSystem::updateQuadWithParticle(sParticle*, const Vec2&) {}

void ParticleSystem::postStep() {}

void ParticleSystem::update(float dt) {
  if (_isActive && _emissionRate != 0.0f) {
    // The seconds between two births: 50 particles per second give 0.02.
    const float rate = 1.0f / _emissionRate;
    // A full pool does not bank time, so it does not burst once particles die.
    if (_particleCount < _totalParticles) {
      _emitCounter += dt;
      // With an interval of 0.02 and 0.05 seconds banked, two particles are born and about 0.01
      // stays for the next step, so the average rate does not depend on the frame length.
      while (_particleCount < _totalParticles && _emitCounter > rate) {
        // A refused particle must end the loop, since the counter is only reduced after a birth
        // and the condition could otherwise stay true for ever.
        if (!addParticle()) break;
        _emitCounter -= rate;
      }
    }
    _elapsed += dt;
    // Tested after emission, so the step that crosses the duration still emits its share.
    if (_duration != DURATION_INFINITY && _duration < _elapsed) stopSystem();
  }

  Vec2 currentPosition = Vec2::ZERO;
  Mat4 worldToNode;
  if (_positionType == PositionType::FREE) {
    currentPosition = convertToWorldSpace(Vec2::ZERO);
    // The matrix is the same for all particles of a step, so it is fetched once before the loop.
    worldToNode = getWorldToNodeTransform();
  } else if (_positionType == PositionType::RELATIVE) {
    currentPosition = _position;
  }

  _particleIdx = 0;
  while (_particleIdx < _particleCount) {
    sParticle& particle = _particles[static_cast<size_t>(_particleIdx)];
    particle.timeToLive -= dt;
    // Written as a negation so that a NaN lifetime also counts as dead.
    if (!(particle.timeToLive > 0.0f)) {
      // The system may have left its parent and been freed: touch nothing more.
      if (removeDeadParticle()) return;
      // The cursor stays put, because removal has moved the last live record into this slot and
      // that one has not been stepped yet.
      continue;
    }
    stepParticle(particle, dt);

    Vec2 newPosition = particle.pos;
    if (_positionType == PositionType::FREE) {
      Vec3 current;
      Vec3 start;
      worldToNode.transformVector(currentPosition.x, currentPosition.y, 0.0f, 1.0f, &current);
      worldToNode.transformVector(particle.startPos.x, particle.startPos.y, 0.0f, 1.0f, &start);
      // Takes back the emitter's own movement since birth. Born with the emitter at world x 10 and
      // drawn with it at 15, unrotated and unscaled, a particle is shifted by -5 in node space and
      // so stays in place in the world.
      newPosition.x -= current.x - start.x;
      newPosition.y -= current.y - start.y;
    } else if (_positionType == PositionType::RELATIVE) {
      newPosition -= currentPosition - particle.startPos;
    }
    // The batch node draws with its own transform, not the system's.
    if (_batchNode != nullptr) newPosition += _position;

    updateQuadWithParticle(&particle, newPosition);
    // Advances only past survivors, so when the loop ends the cursor equals the live count.
    ++_particleIdx;
  }
  if (_visible && _batchNode == nullptr) postStep();
}

void ParticleSystem::stepParticle(sParticle& particle, float dt) {
  if (_emitterMode == Mode::GRAVITY) {
    Vec2 radial;
    // A particle exactly on the origin has no outward direction; radial then stays zero and only
    // gravity changes its velocity.
    if (particle.pos.x != 0.0f || particle.pos.y != 0.0f) radial = particle.pos.getNormalized();
    // The outward direction turned a quarter counter-clockwise: (1, 0) becomes (0, 1).
    Vec2 tangential(-radial.y, radial.x);
    radial *= particle.radialAccel;
    tangential *= particle.tangentialAccel;
    // The velocity is updated before the position, so this step's acceleration already affects
    // this step's movement.
    particle.dir += (radial + tangential + _gravity) * dt;
    particle.pos += particle.dir * (dt * static_cast<float>(_yCoordFlipped));
  } else {
    particle.angle += particle.angularSpeed * dt;
    particle.radius += particle.deltaRadius * dt;
    // Both components are negated, so angle 0 with radius 10 lies at (-10, 0), opposite to the
    // usual polar convention.
    particle.pos.x = -std::cos(particle.angle) * particle.radius;
    particle.pos.y = -std::sin(particle.angle) * particle.radius * static_cast<float>(_yCoordFlipped);
  }
  particle.color.r += particle.deltaColor.r * dt;
  particle.color.g += particle.deltaColor.g * dt;
  particle.color.b += particle.deltaColor.b * dt;
  particle.color.a += particle.deltaColor.a * dt;
  // The size is held at 0, since a last step longer than the time planned for shrinking would
  // otherwise make it negative.
  particle.size = std::max(0.0f, particle.size + particle.deltaSize * dt);
  particle.rotation += particle.deltaRotation * dt;
}

bool ParticleSystem::removeDeadParticle() {
  const size_t last = static_cast<size_t>(_particleCount - 1);
  const size_t dead = static_cast<size_t>(_particleIdx);
  // Saved first, because the copy below overwrites the dying record together with its atlas index.
  const unsigned int freedQuad = _particles[dead].atlasIndex;
  if (dead != last) _particles[dead] = _particles[last];
  if (_batchNode != nullptr) {
    _batchNode->disableParticle(_atlasIndex + static_cast<int>(freedQuad));
    // The freed quad goes to the record that leaves the live range, so no two records share a
    // quad. With quads 0, 1, 2 and record 0 dying, the order becomes 2, 1, 0, and the next birth
    // in record 2 reuses quad 0, as initParticle leaves the index alone.
    _particles[last].atlasIndex = freedQuad;
  }
  --_particleCount;
  if (_particleCount != 0 || !_isAutoRemoveOnFinish) return false;
  // Unscheduled before leaving the parent, because removeChild may drop the last reference; no
  // member is touched after that call.
  unscheduleUpdate();
  if (_parent != nullptr) _parent->removeChild(this, true);
  return true;
}

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------

void ParticleSystem::setTotalParticles(int totalParticles) {
  // Only the pool this class allocated can be filled; growing it is the drawing class's.
  _totalParticles = std::clamp(totalParticles, 0, _allocatedParticles);
}

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode) {
  if (_batchNode == batchNode) return;
  _batchNode = batchNode;
  // Joining a batch restarts the numbering at 0, within the range that begins at _atlasIndex.
  // Leaving one only drops the pointer.
  if (batchNode != nullptr) indexPoolForAtlas(_totalParticles);
}

void ParticleSystem::setTexture(Texture2D* texture) {
  if (_texture == texture) return;
  // The new texture is retained before the old one is released, so letting go of the old one
  // cannot destroy the new one in between.
  if (texture != nullptr) texture->retain();
  if (_texture != nullptr) _texture->release();
  _texture = texture;
  // The new texture may store its alpha differently, so the blend function has to be checked
  // again.
  updateBlendFunc();
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
  if (_blendFunc == blendFunc) return;
  _blendFunc = blendFunc;
  // The requested function may be replaced at once: premultiplied blending with a straight-alpha
  // texture ends up as ALPHA_NON_PREMULTIPLIED.
  updateBlendFunc();
}

void ParticleSystem::updateBlendFunc() {
  // Without a texture there is no alpha format to follow; setTexture calls this again once there
  // is one.
  if (_texture == nullptr) return;
  const bool premultiplied = _texture->hasPremultipliedAlpha();
  _opacityModifyRGB = false;
  // Only the default premultiplied function is adapted. Additive or custom functions stay as set,
  // with the premultiplied vertex colours switched off.
  if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
    if (premultiplied) {
      _opacityModifyRGB = true;
    } else {
      _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
  }
}

bool ParticleSystem::isBlendAdditive() const {
  return _blendFunc.src == GL_SRC_ALPHA && _blendFunc.dst == GL_ONE;
}

void ParticleSystem::setBlendAdditive(bool additive) {
  if (additive) {
    _blendFunc = BlendFunc::ADDITIVE;
  } else if (_texture != nullptr && !_texture->hasPremultipliedAlpha()) {
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
  } else {
    // Also chosen while there is no texture; updateBlendFunc swaps it for the straight-alpha
    // function if such a texture is set later.
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
  }
}

}  // namespace gx
