// Label rendering: the shader of each font kind and effect, the effects themselves (outline,
// glow, shadow), colour and opacity on the quads, the draw command of atlas labels and the
// platform-drawn sprite of system-font labels.
#include "2d/Label.h"

#include <new>

#include "2d/Sprite.h"
#include "base/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"

namespace gx {

namespace {

// The program of each effect: by distance field (then A8 pages) for NORMAL.
const char* programFor(TextEffect effect, bool useDistanceField, bool useA8Shader) {
  switch (effect) {
    case TextEffect::OUTLINE:
      return GLProgram::SHADER_NAME_LABEL_OUTLINE;
    case TextEffect::GLOW:
      // Without a distance field there is no glow program; null makes updateShaderProgram keep the
      // state already set.
      return useDistanceField ? GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW : nullptr;
    default:
      if (useDistanceField) return GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
      return useA8Shader ? GLProgram::SHADER_NAME_LABEL_NORMAL
                         : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
  }
}

// Expects a factor from 0 to 1, so the result fits a byte. Fractions are dropped: 0.5 of 255 gives
// 127.
uint8_t scaledOpacity(float factor, uint8_t opacity) {
  return static_cast<uint8_t>(factor * static_cast<float>(opacity));
}

}  // namespace

// ---------------------------------------------------------------------------
// Shaders and effects
// ---------------------------------------------------------------------------

void Label::updateShaderProgram() {
  if (const char* name = programFor(_currTextEffect, _useDistanceField, _useA8Shader)) {
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(name));
  }
  GLProgram* program = getGLProgram();
  if (program == nullptr) return;
  const bool usesEffectColor =
      _currTextEffect == TextEffect::OUTLINE || (_currTextEffect == TextEffect::GLOW && _useDistanceField);
  // Uniform locations belong to one linked program, so they are looked up again after each change
  // of program; onDraw sends the colours to them.
  if (usesEffectColor) _uniformEffectColor = glGetUniformLocation(program->getProgram(), "u_effectColor");
  _uniformTextColor = glGetUniformLocation(program->getProgram(), "u_textColor");
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
  _effectColor = outlineColor;
  _effectColorF = Color4F(outlineColor);
  // A size of 0 or less updates only the colour; the current effect and outline size stay.
  if (outlineSize <= 0) return;
  _outlineSize = outlineSize;
  // For TTF the outline size is part of the font configuration, so a new size means setting the
  // font again. A call that changes only the colour skips this.
  if (_currentLabelType == FontKind::TTF && _fontConfig.outlineSize != outlineSize) {
    TTFConfig config = _fontConfig;
    config.outlineSize = outlineSize;
    setTTFConfig(config);
    updateShaderProgram();
  }
  _currTextEffect = TextEffect::OUTLINE;
  // Nothing is rebuilt here: visit sees the flag and updates the content before drawing.
  _contentDirty = true;
}

void Label::enableGlow(const Color4B& glowColor) {
  if (_currentLabelType != FontKind::TTF) return;
  // Glow is drawn from a distance field, so a font without one is set again with the field on and
  // the outline at 0.
  if (!_fontConfig.distanceFieldEnabled) {
    TTFConfig config = _fontConfig;
    config.outlineSize = 0;
    config.distanceFieldEnabled = true;
    setTTFConfig(config);
    _contentDirty = true;
  }
  _currTextEffect = TextEffect::GLOW;
  _effectColor = glowColor;
  _effectColorF = Color4F(glowColor);
  // Runs after _currTextEffect is set, because the program is chosen by it.
  updateShaderProgram();
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int /*blurRadius*/) {
  // Shadows are drawn without blur: the radius is not used.
  _shadowEnabled = true;
  // Makes the next visit recompute the shadow's transform even if the node has not moved.
  _shadowDirty = true;
  _shadowColor3B = Color3B(shadowColor);
  // Kept as a factor from 0 to 1 to be combined with the label's own opacity: an alpha of 51 gives
  // 0.2, which at a displayed opacity of 200 makes a shadow of 40.
  _shadowOpacity = static_cast<float>(shadowColor.a) / 255.0f;
  const float scale = Director::getInstance()->getContentScaleFactor();
  _shadowOffset = Size(offset.width * scale, offset.height * scale);
  // The shadow sprite of a system-font label lives on between frames, so an existing one is
  // updated here. If there is none yet, drawTextSprite creates it from the same fields.
  if (_textSprite != nullptr && _shadowNode != nullptr) {
    _shadowNode->setColor(_shadowColor3B);
    _shadowNode->setOpacity(scaledOpacity(_shadowOpacity, _displayedOpacity));
    _shadowNode->setPosition(_shadowOffset.width, _shadowOffset.height);
  }
}

void Label::disableEffect() {
  // A TTF outline sits in the font configuration, so removing it takes setting the font again, not
  // just resetting the effect.
  if (_currTextEffect == TextEffect::OUTLINE && _currentLabelType == FontKind::TTF) {
    _fontConfig.outlineSize = 0;
    setTTFConfig(_fontConfig);
  }
  // Has to be reset before updateShaderProgram, which would otherwise pick the old effect's
  // program.
  _currTextEffect = TextEffect::NORMAL;
  updateShaderProgram();
  _contentDirty = true;
  _shadowEnabled = false;
  if (_shadowNode != nullptr) {
    Node::removeChild(_shadowNode, true);
    // Other methods test this pointer before use, and drawTextSprite creates a new shadow only
    // while it is null.
    _shadowNode = nullptr;
  }
}

void Label::setTextColor(const Color4B& color) {
  // No dirty flag is needed: onDraw sends the TTF colour with each draw, and drawTextSprite
  // compares this colour with the fill colour.
  _textColor = color;
  _textColorF = Color4F(color);
}

void Label::setFontDefinition(const FontDefinition& textDefinition) {
  _fontDefinition = textDefinition;
  if (_fontDefinition._shadow._shadowEnabled) {
    // The stored definition is later handed to the texture, so its shadow flag is cleared and the
    // shadow is left to enableShadow alone. The values are read from the argument, which still has
    // them.
    _fontDefinition._shadow._shadowEnabled = false;
    const FontShadow& shadow = textDefinition._shadow;
    // The shadow is black, with its opacity turned into an alpha byte: 0.5 becomes 127.
    enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(shadow._shadowOpacity * 255)), shadow._shadowOffset,
                 static_cast<int>(shadow._shadowBlur));
  }
  _compatibleMode = true;
}

// ---------------------------------------------------------------------------
// Colour and blending
// ---------------------------------------------------------------------------

void Label::updateColor() {
  // Without an atlas there are no quads to colour; the text and shadow sprites get their colour in
  // updateDisplayedColor and updateDisplayedOpacity.
  if (_textureAtlas == nullptr) return;
  const Color4B color = labelQuadColor(_displayedColor, _displayedOpacity, _isOpacityModifyRGB);
  for (SpriteBatchNode* batch : _batchNodes) {
    TextureAtlas* atlas = batch->getTextureAtlas();
    V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    // Each page's batch has its own atlas, and only the quads in use are written, not the full
    // capacity.
    for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) {
      quads[i].bl.colors = color;
      quads[i].br.colors = color;
      quads[i].tl.colors = color;
      quads[i].tr.colors = color;
    }
  }
}

void Label::updateDisplayedColor(const Color3B& parentColor) {
  // Each channel is scaled by the parent's, with 255 leaving it unchanged: 200 under a parent
  // value of 51 gives 40.
  _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
  _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
  _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
  updateColor();
  if (_textSprite != nullptr) {
    _textSprite->updateDisplayedColor(_displayedColor);
    // Tested inside the text sprite's branch because the shadow sprite is made from the text
    // sprite's texture.
    if (_shadowNode != nullptr) _shadowNode->updateDisplayedColor(_displayedColor);
  }
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
  _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
  // The quads carry the opacity in their vertex colours, so they are rewritten on each change.
  updateColor();
  if (_textSprite != nullptr) {
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
    if (_shadowNode != nullptr) _shadowNode->updateDisplayedOpacity(_displayedOpacity);
  }
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB) {
  if (isOpacityModifyRGB == _isOpacityModifyRGB) return;
  _isOpacityModifyRGB = isOpacityModifyRGB;
  // The flag decides whether labelQuadColor multiplies the colour by the opacity, so existing
  // quads are out of date.
  updateColor();
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
  _blendFunc = blendFunc;
  // Remembered for sprites created later: createSpriteWithFontDefinition and drawTextSprite apply
  // the function only if this flag is set.
  _blendFuncDirty = true;
  if (_textSprite != nullptr) {
    _textSprite->setBlendFunc(blendFunc);
    if (_shadowNode != nullptr) _shadowNode->setBlendFunc(blendFunc);
  }
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  // A skipped label keeps its dirty flags, so pending font and content updates wait until it is
  // visited for drawing.
  if (!_visible || _originalUTF8String.empty() || !isVisitableByVisitingCamera()) return;
  if (_systemFontDirty) updateFont();
  // Done before the parent flags are processed, so that a content size changed by the update can
  // already count in this frame.
  if (_contentDirty) updateContent();

  const uint32_t flags = processParentFlags(parentTransform, parentFlags);
  if (_shadowEnabled && _shadowBlurRadius <= 0 &&
      (_shadowDirty || (flags & (DIRTY_TRANSFORM | DIRTY_CONTENT_SIZE)))) {
    // The shadow's transform is the node's own with the offset (pixels) added to the position.
    _position.x += _shadowOffset.width;
    _position.y += _shadowOffset.height;
    // Marks the cached matrix as stale, so that getNodeToParentTransform computes it from the
    // shifted position.
    _transformDirty = _inverseDirty = true;
    Mat4::multiply(parentTransform, getNodeToParentTransform(), &_shadowTransform);
    _position.x -= _shadowOffset.width;
    _position.y -= _shadowOffset.height;
    // Marked again after the position is restored; otherwise the shifted matrix would stay cached
    // as the node's own.
    _transformDirty = _inverseDirty = true;
    _shadowDirty = false;
  }

  _director->pushMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  _director->loadMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK, _modelViewTransform);
  if (_textSprite != nullptr) {
    drawTextSprite(renderer, flags);
  } else {
    draw(renderer, _modelViewTransform, flags);
  }
  _director->popMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
  // Visibility is checked again only when the transform has changed; otherwise the last answer
  // stands.
  if ((flags & DIRTY_TRANSFORM) != 0) _insideBounds = renderer->checkVisibility(transform, _contentSize);
  if (!_insideBounds || _textureAtlas == nullptr) return;
  _customCommand.init(_globalZOrder, transform, flags);
  // Kept in the label because onDraw runs later, when the renderer executes the command and this
  // call's arguments are gone.
  _drawTransform = transform;
  _drawTransformUpdated = (flags & DIRTY_TRANSFORM) != 0;
  // Set once: a function that captures only the label allocates nothing per frame.
  if (!_customCommand.func) _customCommand.func = [this]() { onDraw(_drawTransform, _drawTransformUpdated); };
  renderer->addCommand(&_customCommand);
}

void Label::onDraw(const Mat4& transform, bool /*transformUpdated*/) {
  // With more than one page, an empty _textureAtlas says nothing about the others, so only a
  // single batch can end the draw here.
  if (_batchNodes.size() == 1 && _textureAtlas->getTotalQuads() == 0) return;
  GLProgram* program = getGLProgram();
  if (program == nullptr) return;
  program->use();
  GL::blendFunc(_blendFunc.src, _blendFunc.dst);
  if (_currentLabelType == FontKind::TTF) {
    program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                      _textColorF.a);
  }
  if (_currTextEffect == TextEffect::OUTLINE || _currTextEffect == TextEffect::GLOW) {
    program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g, _effectColorF.b,
                                      _effectColorF.a);
  }
  // The shadow goes first so that the text covers it. It sends its own transform to the same
  // program, so the text's transform must be set after it.
  if (_shadowEnabled && _shadowBlurRadius <= 0) drawShadowWithoutBlur();
  program->setUniformsForBuiltins(transform);
  updateLetterSpriteTransforms();
  drawAllBatches();
}

void Label::updateLetterSpriteTransforms() {
  for (SpriteBatchNode* batch : _batchNodes) {
    for (Node* child : batch->getChildren()) {
      // A letter sprite's tag is its index in the text, so a negative tag marks a child that is
      // not a letter.
      if (child->getTag() >= 0) child->updateTransform();
    }
  }
}

void Label::drawAllBatches() {
  for (SpriteBatchNode* batch : _batchNodes) batch->getTextureAtlas()->drawQuads();
}

void Label::drawShadowWithoutBlur() {
  // The same quads again, tinted and moved: only their colours and the transform differ.
  const Color3B oldColor = _realColor;
  const uint8_t oldOpacity = _displayedOpacity;
  // Changed before setColor, so that the quad colours written by updateColor already have the
  // shadow's opacity.
  _displayedOpacity = scaledOpacity(_shadowOpacity, _displayedOpacity);
  setColor(_shadowColor3B);

  getGLProgram()->setUniformsForBuiltins(_shadowTransform);
  updateLetterSpriteTransforms();
  drawAllBatches();

  // The same order on the way back: opacity first, then the colour, which gives the quads the
  // text's values before onDraw draws them again.
  _displayedOpacity = oldOpacity;
  setColor(oldColor);
}

void Label::createSpriteWithFontDefinition() {
  _currentLabelType = FontKind::SYSTEM_FONT;
  auto* texture = new (std::nothrow) Texture2D();
  if (texture == nullptr) return;
  texture->initWithString(_originalUTF8String.c_str(), _fontDefinition);
  _textSprite = Sprite::createWithTexture(texture);
  // Gives up the reference from new; from here on the sprite keeps the texture alive.
  texture->release();
  if (_textSprite == nullptr) return;
  _textSprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
  setContentSize(_textSprite->getContentSize());
  if (_blendFuncDirty) _textSprite->setBlendFunc(_blendFunc);
  Node::addChild(_textSprite, 0, Node::INVALID_TAG);
  // The sprite did not exist when the label's colour and opacity were last passed on, so it is
  // brought up to date here.
  _textSprite->updateDisplayedColor(_displayedColor);
  _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::drawTextSprite(Renderer* renderer, uint32_t parentFlags) {
  // A new fill colour needs new pixels; a new alpha alone does not.
  if (_fontDefinition._fontFillColor != Color3B(_textColor)) updateContent();
  // Tested again although visit has done so, because a rebuild can end without a sprite.
  if (_textSprite == nullptr) return;

  // Created at the first draw that needs it. It shares the text sprite's texture, so the text is
  // not rendered a second time.
  if (_shadowEnabled && _shadowNode == nullptr) {
    _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
    if (_shadowNode != nullptr) {
      if (_blendFuncDirty) _shadowNode->setBlendFunc(_blendFunc);
      _shadowNode->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
      _shadowNode->setColor(_shadowColor3B);
      _shadowNode->setOpacity(scaledOpacity(_shadowOpacity, _displayedOpacity));
      _shadowNode->setPosition(_shadowOffset.width, _shadowOffset.height);
      Node::addChild(_shadowNode, 0, Node::INVALID_TAG);
    }
  }
  // The shadow goes under the text.
  if (_shadowNode != nullptr) _shadowNode->visit(renderer, _modelViewTransform, parentFlags);
  _textSprite->visit(renderer, _modelViewTransform, parentFlags);
}

}  // namespace gx
