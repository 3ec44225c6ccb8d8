/*
 * Draws equal-sized tiles of one texture through a texture atlas and a single quad command.
 * Loading from a file leads into initWithTexture, which builds the atlas, picks the blend
 * function, counts the tiles and sets the shader. calculateMaxItems and updateBlendFunc need the
 * atlas in place, while getTexture, setTexture, setQuadsToDraw and draw cope without one. The
 * colour state moves as one: updateBlendFunc calls setOpacityModifyRGB, which calls setColor to
 * work out the node's colour again.
 */
#include "2d/AtlasNode.h"

#include <algorithm>
#include <new>

#include "base/Console.h"
#include "base/Director.h"
#include "base/RefPtr.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "renderer/TextureCache.h"

namespace gx {

AtlasNode* AtlasNode::create(const std::string& filename, int tileWidth, int tileHeight, int itemsToRender) {
  return createFrom(new (std::nothrow) AtlasNode(), [&](AtlasNode* node) {
    return node->initWithTileFile(filename, tileWidth, tileHeight, itemsToRender);
  });
}

AtlasNode::~AtlasNode() = default;

bool AtlasNode::initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender) {
  Texture2D* texture = _director->getTextureCache()->addImage(tile);
  if (texture == nullptr) log("AtlasNode: cannot load \"%s\"", tile.c_str());
  // A failed load is passed on as null, which initWithTexture refuses, so the result is false
  // without a return of its own here.
  return initWithTexture(texture, tileWidth, tileHeight, itemsToRender);
}

bool AtlasNode::initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender) {
  if (texture == nullptr || tileWidth <= 0 || tileHeight <= 0 || itemsToRender < 0) {
    log("AtlasNode: needs a texture, a positive tile size and a count that is not negative");
    return false;
  }
  _itemWidth = tileWidth;
  _itemHeight = tileHeight;
  _colorUnmodified = Color3B::WHITE;
  // Set before updateBlendFunc runs: setOpacityModifyRGB first reads getColor, which with this
  // flag on returns the white just stored. With the flag off it would pick up whatever colour Node
  // held.
  _opacityModifyRGB = true;
  _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;

  auto* atlas = new (std::nothrow) TextureAtlas();
  if (atlas == nullptr || !atlas->initWithTexture(texture, itemsToRender)) {
    log("AtlasNode: cannot make an atlas of %d quads", itemsToRender);
    GX_SAFE_RELEASE(atlas);
    return false;
  }
  _textureAtlas = RefPtr<TextureAtlas>::adopt(atlas);  // made here: its one reference

  updateBlendFunc();
  _opacityModifyRGB = texture->hasPremultipliedAlpha();
  calculateMaxItems();
  _quadsToDraw = itemsToRender;
  setGLProgramState(
      GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
  return true;
}

void AtlasNode::calculateMaxItems() {
  Texture2D* texture = _textureAtlas->getTexture();
  const Size size = _ignoreContentScaleFactor ? texture->getContentSizeInPixels() : texture->getContentSize();
  // The casts drop the fraction, so a partial tile at the edge is not counted: a width of 100 with
  // tiles of 32 gives 3 per row. The divisors are above zero because initWithTexture refuses other
  // tile sizes.
  _itemsPerColumn = static_cast<int>(size.height / static_cast<float>(_itemHeight));
  _itemsPerRow = static_cast<int>(size.width / static_cast<float>(_itemWidth));
}

void AtlasNode::updateBlendFunc() {
  Texture2D* texture = _textureAtlas->getTexture();
  const bool premultiplied = texture != nullptr && texture->hasPremultipliedAlpha();
  _blendFunc = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
  setOpacityModifyRGB(premultiplied);
}

// A node made empty (LabelAtlas::create(), a script's "new") has no atlas until its init.
Texture2D* AtlasNode::getTexture() const {
  return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void AtlasNode::setTexture(Texture2D* texture) {
  if (_textureAtlas == nullptr) return;
  _textureAtlas->setTexture(texture);
  updateBlendFunc();
  _opacityModifyRGB = texture != nullptr && texture->hasPremultipliedAlpha();
}

void AtlasNode::setTextureAtlas(TextureAtlas* textureAtlas) {
  // The quad count is left as it was, even if the new atlas is smaller; draw limits it to the
  // capacity it finds.
  _textureAtlas = textureAtlas;
}

void AtlasNode::setQuadsToDraw(ssize_t quadsToDraw) {
  // The count is read back by scripts and label subclasses: it must say what is drawn.
  const ssize_t capacity = _textureAtlas != nullptr ? _textureAtlas->getCapacity() : 0;
  // With a capacity of 10, a request for 15 becomes 10 and one for -3 becomes 0. Without an atlas
  // the capacity is 0, so the count is 0 too.
  _quadsToDraw = std::clamp(quadsToDraw, ssize_t{0}, capacity);
  if (_quadsToDraw != quadsToDraw) {
    log("AtlasNode: %zd quads to draw kept to %zd, the atlas holds %zd", quadsToDraw, _quadsToDraw, capacity);
  }
}

const Color3B& AtlasNode::getColor() const {
  return _opacityModifyRGB ? _colorUnmodified : Node::getColor();
}

void AtlasNode::setColor(const Color3B& color) {
  Color3B shown = color;
  // The full colour is kept before scaling, so that getColor and later opacity changes start from
  // it. With the flag on, a red of 200 at opacity 128 reaches Node as 200 * 128 / 255 = 100.
  _colorUnmodified = color;
  if (_opacityModifyRGB) {
    shown.r = static_cast<uint8_t>(shown.r * _displayedOpacity / 255);
    shown.g = static_cast<uint8_t>(shown.g * _displayedOpacity / 255);
    shown.b = static_cast<uint8_t>(shown.b * _displayedOpacity / 255);
  }
  Node::setColor(shown);
}

void AtlasNode::setOpacity(uint8_t opacity) {
  Node::setOpacity(opacity);
  // Starts again from the colour as set; scaling the already scaled one would darken it further
  // with each opacity change.
  if (_opacityModifyRGB) setColor(_colorUnmodified);
}

void AtlasNode::setOpacityModifyRGB(bool value) {
  // Read before the flag changes, because getColor chooses its source by the flag. Turning the
  // flag off therefore hands Node the full colour, not the scaled one.
  const Color3B oldColor = getColor();
  _opacityModifyRGB = value;
  setColor(oldColor);
}

void AtlasNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  Texture2D* texture = _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
  if (texture == nullptr) return;
  // Never more quads than the atlas has room for, whatever a subclass asked.
  const ssize_t quads = std::min(_quadsToDraw, _textureAtlas->getCapacity());
  if (quads <= 0) return;
  // The command is a member because the renderer receives its address and runs it after draw has
  // returned. It is also given the atlas's own quad array.
  _quadCommand.init(_globalZOrder, texture->getName(), getGLProgramState(), _blendFunc,
                    _textureAtlas->getQuads(), quads, transform, flags);
  renderer->addCommand(&_quadCommand);
}

}  // namespace gx
