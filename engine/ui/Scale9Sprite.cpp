/*
 * Draws one image either whole or cut into up to nine pieces, so that a node of any size keeps its
 * corners unscaled while edges and centre stretch. The creators and setters that change the image
 * or the insets end in updateWithSprite, which stores the trimmed rectangle, offset, untrimmed
 * size and insets, then has createSlicedSprites cut the texture into protected children. Placing
 * is lazy: size changes only set a dirty flag, and the next visit computes scales and positions
 * before drawing. The source sprite stays linked as the texture's owner for later cuts, and is
 * itself visited only while nine-slicing is off.
 */
#include "ui/Scale9Sprite.h"

#include <algorithm>
#include <cmath>

#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "2d/SpriteFrame.h"
#include "2d/SpriteFrameCache.h"
#include "base/Console.h"
#include "base/Director.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "ui/Widget.h"
#include "ui/WidgetSupport.h"

namespace gx::ui {

namespace {

// The cell's origin moved by (dx, dy), its size kept.
Rect moved(const Rect& cell, float dx, float dy) {
  return Rect(cell.origin.x + dx, cell.origin.y + dy, cell.size.width, cell.size.height);
}

// Where a cell of the untrimmed image lies in a texture that stores the image turned a
// quarter turn: the turned origin, the unturned size (the piece sprite turns it back).
Rect turned(const Rect& cell, const AffineTransform& transform) {
  // The box of a turned cell has its sides exchanged, so only its origin is of use. With an
  // original rectangle at (0, 0) and 60 high, the cell (0, 0, 30, 20) covers x 40 to 60 and y 0 to
  // 30 in the texture, and the result is (40, 0, 30, 20).
  const Rect box = RectApplyAffineTransform(cell, transform);
  return Rect(box.origin.x, box.origin.y, cell.size.width, cell.size.height);
}

}  // namespace

// Rectangles that do not overlap give a zero size, never a negative one, which createSlicedSprites
// takes as no piece. The origin is still the larger of the two: a cell from 0 to 30 against pixels
// from 40 to 120 gives x 40, width 0.
Rect intersectRect(const Rect& first, const Rect& second) {
  const float x = std::max(first.origin.x, second.origin.x);
  const float y = std::max(first.origin.y, second.origin.y);
  const float right = std::min(first.origin.x + first.size.width, second.origin.x + second.size.width);
  const float top = std::min(first.origin.y + first.size.height, second.origin.y + second.size.height);
  return Rect(x, y, std::max(0.0f, right - x), std::max(0.0f, top - y));
}

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

Scale9Sprite::Scale9Sprite() {
  setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scale9Sprite::~Scale9Sprite() {
  // Pieces that are still running get their onExit here, while the links to them are set.
  cleanupSlicedSprites();
  _scale9Image.reset();  // before the pieces the protected children still hold
}

Scale9Sprite* Scale9Sprite::create() {
  return gx::create<Scale9Sprite>([](Scale9Sprite* sprite) { return sprite->init(); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
  return gx::create<Scale9Sprite>(
      [&](Scale9Sprite* sprite) { return sprite->initWithFile(file, rect, capInsets); });
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file) {
  return gx::create<Scale9Sprite>(
      [&](Scale9Sprite* sprite) { return sprite->initWithFile(capInsets, file); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect) {
  return gx::create<Scale9Sprite>([&](Scale9Sprite* sprite) { return sprite->initWithFile(file, rect); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file) {
  return gx::create<Scale9Sprite>([&](Scale9Sprite* sprite) { return sprite->initWithFile(file); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
  return gx::create<Scale9Sprite>(
      [&](Scale9Sprite* sprite) { return sprite->initWithSpriteFrame(spriteFrame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
  return gx::create<Scale9Sprite>(
      [&](Scale9Sprite* sprite) { return sprite->initWithSpriteFrame(spriteFrame); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
  return gx::create<Scale9Sprite>(
      [&](Scale9Sprite* sprite) { return sprite->initWithSpriteFrameName(name, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name) {
  Scale9Sprite* sprite =
      gx::create<Scale9Sprite>([&](Scale9Sprite* made) { return made->initWithSpriteFrameName(name); });
  // A name missing from the frame cache makes the init fail, unlike a null frame, which gives an
  // empty node.
  if (sprite == nullptr) log("Could not allocate Scale9Sprite()");
  return sprite;
}

bool Scale9Sprite::init() {
  return init(nullptr, Rect::ZERO, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
  // A zero rect is passed on as it is and is widened to the whole texture in updateWithSprite,
  // once the texture's size is known.
  return init(Sprite::create(file), rect, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect) {
  return initWithFile(file, rect, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file) {
  return initWithFile(file, Rect::ZERO, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file) {
  return initWithFile(file, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
  // Without a frame there is no rectangle to read, so the node is made empty and the init still
  // succeeds.
  if (spriteFrame == nullptr) return init(nullptr, Rect::ZERO, capInsets);
  return init(Sprite::createWithSpriteFrame(spriteFrame), spriteFrame->getRect(), spriteFrame->isRotated(),
              spriteFrame->getOffset(), spriteFrame->getOriginalSize(), capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
  return initWithSpriteFrame(spriteFrame, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
  SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
  if (frame == nullptr) return false;
  return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name) {
  return initWithSpriteFrameName(name, Rect::ZERO);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
  // Treats the image as untrimmed: no offset, and the rectangle's own size as the original size. A
  // zero rect thus also gives a zero original size, and updateWithSprite fills in both from the
  // texture.
  return init(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets) {
  return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                        const Rect& capInsets) {
  // A missing image leaves a valid (empty, or unchanged) node.
  if (sprite != nullptr) updateWithSprite(sprite, rect, rotated, offset, originalSize, capInsets);
  return true;
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets) {
  // Only the batch node's texture is taken; nothing here adds this node or its pieces to the
  // batch.
  Sprite* sprite = batchNode != nullptr ? Sprite::createWithTexture(batchNode->getTexture()) : nullptr;
  return init(sprite, rect, rotated, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
  return initWithBatchNode(batchNode, rect, false, capInsets);
}

Scale9Sprite* Scale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets) const {
  return gx::create<Scale9Sprite>([&](Scale9Sprite* sprite) {
    // The new node links the same source sprite, not a copy of it, but cuts its own pieces. It
    // starts at the untrimmed size, not at this node's present content size.
    return sprite->init(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets);
  });
}

// ---------------------------------------------------------------------------
// Update and cutting
// ---------------------------------------------------------------------------

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
  return updateWithSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& textureRect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets) {
  // The first image is drawn from this node's own visit: one that leads back here never ends.
  if (sprite != nullptr && _scale9Image == nullptr &&
      !canLink(sprite, "Scale9Sprite::updateWithSprite: the sprite")) {
    // Refused before the old pieces are dropped, so the node stays as it was. A sprite given when
    // a source exists needs no such check, because only its frame is taken over and it is never
    // linked.
    return false;
  }
  const uint8_t opacity = getOpacity();
  const Color3B color = getColor();

  cleanupSlicedSprites();
  // The slots and this list both refer to the pieces. Resetting the slots alone would leave the
  // old pieces in the list, and visit would go on drawing them beside the new ones.
  _protectedChildren.clear();

  // A null sprite means that the present source is kept and only cut anew, which is how
  // setCapInsets works on a node that may have no image yet.
  if (sprite != nullptr) {
    if (sprite->getTexture() == nullptr) return false;
    if (_scale9Image == nullptr) {
      _scale9Image = sprite;
    } else if (_scale9Image != sprite) {
      // The first source sprite stays for good, and later sprites only lend it their frame. The
      // link to it therefore need not change.
      _scale9Image->setSpriteFrame(sprite->getSpriteFrame());
    }
  }
  if (_scale9Image == nullptr || _scale9Image->getTexture() == nullptr) return false;

  _capInsets = capInsets;
  // Callers such as setScale9Enabled pass this node's own members by reference. The rectangle and
  // the size are worked out in local copies first, so that writing the members below cannot change
  // an argument that is still to be read.
  Rect rect = textureRect;
  if (rect.equals(Rect::ZERO)) {
    const Size textureSize = _scale9Image->getTexture()->getContentSize();
    rect = Rect(0, 0, textureSize.width, textureSize.height);
  }
  Size size = originalSize;
  // No untrimmed size given means nothing was trimmed. For a zero rect on a 128 by 64 texture,
  // both the rectangle and the size become 128 by 64.
  if (size.equals(Size::ZERO)) size = rect.size;

  _spriteRect = rect;
  _offset = offset;
  _spriteFrameRotated = rotated;
  _originalSize = size;
  _preferredSize = size;
  // The cut may replace this copy by thirds, while _capInsets keeps what the caller asked for.
  // Switching nine-slicing back on passes the requested value, so zero insets stay zero there and
  // are resolved again.
  _capInsetsInternal = capInsets;

  // The cut takes its input from the members, so they have to be stored before this call.
  if (_scale9Enabled) createSlicedSprites();
  // Puts the node back to its untrimmed size and marks the positions dirty. A caller that wants to
  // keep a stretched size has to save and restore it, as setCapInsets does.
  setContentSize(size);

  // The pieces are new sprites that have not been given the node's opacity and colour, so the
  // values read at the start are set again. The first update skips this.
  if (_spritesGenerated) {
    setOpacity(opacity);
    setColor(color);
  }
  _spritesGenerated = true;
  return true;
}

// Works in the coordinates of the untrimmed image, y down, then moves the cells into the texture.
// Expects a source sprite with a texture and the members stored by updateWithSprite, and appends
// to the protected children, so the old pieces must be gone before the call.
void Scale9Sprite::createSlicedSprites() {
  const float width = _originalSize.width;
  // The margin is split evenly, shifted by the offset and rounded up to a whole pixel. A width of
  // 100 trimmed to 80 with an x offset of 5 starts at 10 + 5 = 15; trimmed to 75 with no offset,
  // 12.5 becomes 13.
  const float height = _originalSize.height;
  // Where the trimmed image sits inside the untrimmed one (texture y down).
  const Vec2 offsetPosition(std::ceil((width - _spriteRect.size.width) / 2.0f + _offset.x),
                            std::ceil((height - _spriteRect.size.height) / 2.0f + _offset.y));
  if (_capInsetsInternal.equals(Rect::ZERO)) {
    // Zero insets stand for equal thirds: an image of 90 by 60 gets the centre (30, 20, 30, 20).
    _capInsetsInternal = Rect(width / 3.0f, height / 3.0f, width / 3.0f, height / 3.0f);
  }
  const Rect& cap = _capInsetsInternal;
  // The untrimmed image laid over the texture, which may reach beyond the stored pixels. With the
  // stored rectangle at x 200 and a left margin of 15, it starts at x 185. For a turned image the
  // two margins change places.
  const Rect originalRect =
      _spriteFrameRotated
          ? Rect(_spriteRect.origin.x - offsetPosition.y, _spriteRect.origin.y - offsetPosition.x, width, height)
          : Rect(_spriteRect.origin.x - offsetPosition.x, _spriteRect.origin.y - offsetPosition.y, width, height);

  const float leftWidth = cap.origin.x;
  const float centerWidth = cap.size.width;
  // The last column and row take whatever the insets leave: a width of 100 with left 20 and centre
  // 50 leaves 30. Insets that go past the edge make this negative, and the size test further down
  // then makes no piece.
  const float rightWidth = originalRect.size.width - (leftWidth + centerWidth);
  const float topHeight = cap.origin.y;
  const float centerHeight = cap.size.height;
  const float bottomHeight = originalRect.size.height - (topHeight + centerHeight);
  const Rect pixelRect(offsetPosition.x, offsetPosition.y, _spriteRect.size.width, _spriteRect.size.height);

  // The nine cells of the untrimmed image, top row first (index = row * 3 + column).
  const float columnX[3] = {0.0f, leftWidth, leftWidth + centerWidth};
  const float columnW[3] = {leftWidth, centerWidth, rightWidth};
  const float rowY[3] = {0.0f, topHeight, topHeight + centerHeight};
  const float rowH[3] = {topHeight, centerHeight, bottomHeight};
  Rect cells[9];
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      cells[row * 3 + column] = Rect(columnX[column], rowY[row], columnW[column], rowH[row]);
    }
  }
  // Three cells are kept at their full size before clipping. They give the sizes of all the
  // columns and rows, so trimmed margins still take up room when the pieces are placed.
  Rect topLeftUnclipped = cells[0];
  Rect centerUnclipped = cells[4];
  Rect bottomRightUnclipped = cells[8];

  // Cells are cut down to the trimmed image unless the insets reach past it both ways.
  if (cap.origin.x + cap.size.width <= width || cap.origin.y + cap.size.height <= height) {
    for (Rect& cell : cells) cell = intersectRect(cell, pixelRect);
  }

  // Into texture coordinates.
  if (!_spriteFrameRotated) {
    // Brings a clipped cell back onto the stored pixels: one cut to x 15 in the untrimmed image,
    // with the original rectangle at x 185, begins at x 200, the left edge of the stored
    // rectangle.
    for (Rect& cell : cells) cell = moved(cell, originalRect.origin.x, originalRect.origin.y);
    topLeftUnclipped = moved(topLeftUnclipped, originalRect.origin.x, originalRect.origin.y);
    centerUnclipped = moved(centerUnclipped, originalRect.origin.x, originalRect.origin.y);
    bottomRightUnclipped = moved(bottomRightUnclipped, originalRect.origin.x, originalRect.origin.y);
  } else {
    AffineTransform transform = AffineTransform::IDENTITY;
    // The turn acts on a point first and the shift after it, so (x, y) goes to (origin x + height
    // - y, origin y + x). Without the added height the turned cells would land left of the
    // rectangle.
    transform = AffineTransformTranslate(transform, originalRect.origin.x + originalRect.size.height,
                                         originalRect.origin.y);
    transform = AffineTransformRotate(transform, 1.57079633f);
    for (Rect& cell : cells) cell = turned(cell, transform);
    topLeftUnclipped = turned(topLeftUnclipped, transform);
    centerUnclipped = turned(centerUnclipped, transform);
    bottomRightUnclipped = turned(bottomRightUnclipped, transform);
  }

  _topLeftSize = topLeftUnclipped.size;
  _centerSize = centerUnclipped.size;
  _bottomRightSize = bottomRightUnclipped.size;

  // When trimming cuts into the centre cell, its middle moves. The offset records by how much, x
  // to the right and y up, which is why y is subtracted the other way round. A centre from 30 to
  // 60 clipped to 40 to 60 moves its middle from 45 to 50, an x offset of 5.
  const Rect& centerCell = cells[4];
  if (!_spriteFrameRotated) {
    _centerOffset.x = (centerCell.origin.x + centerCell.size.width / 2) -
                      (centerUnclipped.origin.x + centerUnclipped.size.width / 2);
    _centerOffset.y = (centerUnclipped.origin.y + centerUnclipped.size.height / 2) -
                      (centerCell.origin.y + centerCell.size.height / 2);
  } else {
    // Turned cells keep their unturned size, so along the texture's x axis they extend by their
    // height and along y by their width. The measured offset is then turned back into the node's
    // axes.
    const float x = (centerCell.origin.x + centerCell.size.height / 2) -
                    (centerUnclipped.origin.x + centerUnclipped.size.height / 2);
    const float y = (centerUnclipped.origin.y + centerUnclipped.size.width / 2) -
                    (centerCell.origin.y + centerCell.size.width / 2);
    _centerOffset = Vec2(-y, x);
  }

  // The pieces, centre first, each only when its cell is not empty.
  Texture2D* texture = _scale9Image->getTexture();
  struct Piece {
    NodeLink<Sprite>* slot;
    int cell;
  };
  // The order counts: pieces with equal z order and arrival are drawn in the order of this table,
  // so the centre lies beneath the edges and corners.
  const Piece pieces[9] = {{&_centerSprite, 4},  {&_topSprite, 1},      {&_bottomSprite, 7},
                           {&_leftSprite, 3},    {&_rightSprite, 5},    {&_topLeftSprite, 0},
                           {&_topRightSprite, 2}, {&_bottomLeftSprite, 6}, {&_bottomRightSprite, 8}};
  for (const Piece& piece : pieces) {
    const Rect& cell = cells[piece.cell];
    if (!(cell.size.width > 0.0f && cell.size.height > 0.0f)) continue;
    Sprite* sprite = Sprite::createWithTexture(texture, cell, _spriteFrameRotated);
    if (sprite == nullptr) continue;
    *piece.slot = sprite;
    // The slot serves updatePositions, which must know which piece is which; this list serves
    // drawing, life cycle and tinting, which treat the pieces alike.
    _protectedChildren.pushBack(sprite);
    _reorderProtectedChildDirty = true;
  }
}

// Only empties the nine slots. The pieces stay in the protected children until the caller clears
// that list, as updateWithSprite and setScale9Enabled do.
void Scale9Sprite::cleanupSlicedSprites() {
  NodeLink<Sprite>* const pieces[9] = {&_topLeftSprite,    &_topSprite,         &_topRightSprite,
                                       &_leftSprite,       &_centerSprite,      &_rightSprite,
                                       &_bottomLeftSprite, &_bottomRightSprite, &_bottomSprite};
  for (NodeLink<Sprite>* piece : pieces) {
    // A piece that is not running has no onEnter to be matched by an exit, so it is only unlinked.
    if (*piece != nullptr && (*piece)->isRunning()) (*piece)->onExit();
  }
  for (NodeLink<Sprite>* piece : pieces) piece->reset();
}

// ---------------------------------------------------------------------------
// Placing
// ---------------------------------------------------------------------------

void Scale9Sprite::updatePositions() {
  // The corners keep their size and the centre takes the rest. For a 90 wide image in thirds and a
  // content width of 210, the scale is (210 - 30 - 30) / 30 = 5, and the centre covers 150.
  const Size size = _contentSize;
  // A centre cell of zero width or height stretches nothing on that axis.
  const float horizontalScale =
      _centerSize.width > 0.0f ? (size.width - _topLeftSize.width - _bottomRightSize.width) / _centerSize.width : 0.0f;
  const float verticalScale = _centerSize.height > 0.0f
                                  ? (size.height - _topLeftSize.height - _bottomRightSize.height) / _centerSize.height
                                  : 0.0f;
  if (_centerSprite != nullptr) {
    _centerSprite->setScaleX(horizontalScale);
    _centerSprite->setScaleY(verticalScale);
  }
  // The offset was measured on the unscaled image, so it grows with the centre: an offset of 5 at
  // scale 5 moves the pieces of the middle column by 25.
  const Vec2 shift(horizontalScale * _centerOffset.x, verticalScale * _centerOffset.y);
  const float left = _topLeftSize.width;
  const float bottom = _bottomRightSize.height;
  const float centerWidth = _centerSize.width * horizontalScale;
  const float centerHeight = _centerSize.height * verticalScale;

  // Piece, anchor, position, which scale it takes (0 none, 1 x, 2 y, 3 both).
  struct Placing {
    Sprite* piece;
    Vec2 anchor;
    Vec2 position;
    int scales;
  };
  // Node coordinates have y up, so the bottom row starts at 0. Corners are anchored at the point
  // where they meet the centre cell, so one that lost its outer margin to trimming still joins its
  // neighbours. At width 210 with 30 wide corners, the left column ends at 30 and the right one
  // starts at 180.
  const Placing placings[9] = {
      {_bottomLeftSprite, Vec2(1, 1), Vec2(left, bottom), 0},
      {_bottomRightSprite, Vec2(0, 1), Vec2(left + centerWidth, bottom), 0},
      {_topLeftSprite, Vec2(1, 0), Vec2(left, bottom + centerHeight), 0},
      {_topRightSprite, Vec2(0, 0), Vec2(left + centerWidth, bottom + centerHeight), 0},
      {_leftSprite, Vec2(1, 0.5f), Vec2(left, bottom + centerHeight / 2 + shift.y), 2},
      {_rightSprite, Vec2(0, 0.5f), Vec2(left + centerWidth, bottom + centerHeight / 2 + shift.y), 2},
      {_topSprite, Vec2(0.5f, 0), Vec2(left + centerWidth / 2 + shift.x, bottom + centerHeight), 1},
      {_bottomSprite, Vec2(0.5f, 1), Vec2(left + centerWidth / 2 + shift.x, bottom), 1},
      {_centerSprite, Vec2(0.5f, 0.5f), Vec2(left + centerWidth / 2 + shift.x, bottom + centerHeight / 2 + shift.y), 3},
  };
  for (const Placing& placing : placings) {
    // Cells that were empty after clipping have no sprite, so their slots are null.
    if (placing.piece == nullptr) continue;
    placing.piece->setAnchorPoint(placing.anchor);
    placing.piece->setPosition(placing.position);
    // The scales value is read as two bits, so 3 sets both axes. Corners, with 0, keep the scale
    // they have.
    if (placing.scales & 1) placing.piece->setScaleX(horizontalScale);
    if (placing.scales & 2) placing.piece->setScaleY(verticalScale);
  }
}

void Scale9Sprite::sortAllProtectedChildren() {
  // Runs from visit, so several size or anchor changes between two frames cost one placing.
  if (_positionsAreDirty) {
    updatePositions();
    if (_scale9Image != nullptr) {
      const Vec2& anchor = _scale9Image->getAnchorPoint();
      // The source sprite's anchor goes to the same fraction of the content area: at 200 by 100
      // with the anchor in the middle, its position is (100, 50).
      _scale9Image->setPosition(Vec2(_contentSize.width * anchor.x, _contentSize.height * anchor.y));
    }
    _positionsAreDirty = false;
  }
  if (_reorderProtectedChildDirty) {
    // Stable: equal pieces keep the order they were cut in, on every platform.
    std::stable_sort(_protectedChildren.begin(), _protectedChildren.end(), [](Node* a, Node* b) {
      // A lower z order is drawn first; among equals, the earlier arrival.
      if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
      return a->getOrderOfArrival() < b->getOrderOfArrival();
    });
    _reorderProtectedChildDirty = false;
  }
}

void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  // A hidden node leaves before sorting, so its dirty flags stay set until it is shown.
  if (!_visible) return;
  const uint32_t flags = processParentFlags(parentTransform, parentFlags);
  _director->pushMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
  _director->loadMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK, _modelViewTransform);

  // Both sorts must come before the loops, which stop at the first z order of 0 or more and would
  // miss later negative ones in an unsorted list.
  sortAllChildren();
  sortAllProtectedChildren();

  const ssize_t childCount = _children.size();
  ssize_t i = 0;
  for (; i < childCount && _children.at(i)->getLocalZOrder() < 0; ++i) {
    _children.at(i)->visit(renderer, _modelViewTransform, flags);
  }
  // Drawing goes from back to front: children below zero, own image below zero, the node itself,
  // the rest of the image, the rest of the children. The indices i and j carry over between the
  // loops, so nothing is visited twice.
  const ssize_t pieceCount = _scale9Enabled ? _protectedChildren.size() : 0;
  ssize_t j = 0;
  if (_scale9Enabled) {
    for (; j < pieceCount && _protectedChildren.at(j)->getLocalZOrder() < 0; ++j) {
      _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    }
  } else if (_scale9Image != nullptr && _scale9Image->getLocalZOrder() < 0) {
    _scale9Image->visit(renderer, _modelViewTransform, flags);
  }

  if (isVisitableByVisitingCamera()) draw(renderer, _modelViewTransform, flags);

  if (_scale9Enabled) {
    for (; j < pieceCount; ++j) _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
  } else if (_scale9Image != nullptr && _scale9Image->getLocalZOrder() >= 0) {
    _scale9Image->visit(renderer, _modelViewTransform, flags);
  }
  for (; i < childCount; ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);

  // Matches the push at the top; a return added between the two would leave the matrix stack one
  // entry too deep.
  _director->popMatrix(MATRIX_STACK_TYPE::MODELVIEW_STACK);
}

// ---------------------------------------------------------------------------
// State, nine-slice switch, insets
// ---------------------------------------------------------------------------

void Scale9Sprite::setState(State state) {
  GLProgramState* programState = state == State::GRAY
                                     ? Widget::sharedGrayGLProgramState()
                                     : GLProgramState::getOrCreateWithGLProgramName(
                                           GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
  // Without a program state the present look is kept.
  if (programState == nullptr) return;
  if (_scale9Image != nullptr) _scale9Image->setGLProgramState(programState);
  if (_scale9Enabled) {
    // While nine-slicing is on, the pieces are what is drawn, so setting the source sprite alone
    // would show no change.
    for (Node* piece : _protectedChildren) piece->setGLProgramState(programState);
  }
}

// Switching off drops the pieces and leaves the source sprite to be drawn whole. Switching on cuts
// them again from the stored values, so the image need not be given a second time.
void Scale9Sprite::setScale9Enabled(bool enabled) {
  if (_scale9Enabled == enabled) return;
  _scale9Enabled = enabled;
  cleanupSlicedSprites();
  _protectedChildren.clear();
  markTransformDirty();
  if (_scale9Enabled && _scale9Image != nullptr) {
    updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, _capInsets);
  }
  _positionsAreDirty = true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
  if (spriteFrame == nullptr) return;
  Sprite* candidate = Sprite::createWithTexture(spriteFrame->getTexture());
  updateWithSprite(candidate, spriteFrame->getRect(), spriteFrame->isRotated(), spriteFrame->getOffset(),
                   spriteFrame->getOriginalSize(), capInsets);
  // Comes after the update because the right and bottom insets are measured from the new image's
  // untrimmed size.
  setInsetsFromCapInsets(capInsets);
}

void Scale9Sprite::setInsetsFromCapInsets(const Rect& capInsets) {
  _insetLeft = capInsets.origin.x;
  _insetTop = capInsets.origin.y;
  // What lies beyond the centre: a width of 100 with the centre at 20 and 50 wide gives a right
  // inset of 30.
  _insetRight = _originalSize.width - _insetLeft - capInsets.size.width;
  _insetBottom = _originalSize.height - _insetTop - capInsets.size.height;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
  // The update sets the content size back to the untrimmed one; saving it here and setting it
  // again at the end keeps a stretched node at its size.
  const Size contentSize = _contentSize;
  updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets);
  setInsetsFromCapInsets(capInsets);
  setContentSize(contentSize);
}

void Scale9Sprite::updateCapInset() {
  Rect insets = Rect::ZERO;
  // Four zero insets are passed on as a zero rect, which the cut reads as thirds. Otherwise this
  // is the reverse of setInsetsFromCapInsets: left 20 and right 30 of a width of 100 give a centre
  // 50 wide.
  if (_insetLeft != 0 || _insetTop != 0 || _insetRight != 0 || _insetBottom != 0) {
    insets = Rect(_insetLeft, _insetTop, _originalSize.width - _insetLeft - _insetRight,
                  _originalSize.height - _insetTop - _insetBottom);
  }
  setCapInsets(insets);
}

void Scale9Sprite::setInsetLeft(float inset) {
  _insetLeft = inset;
  updateCapInset();
}

void Scale9Sprite::setInsetTop(float inset) {
  _insetTop = inset;
  updateCapInset();
}

void Scale9Sprite::setInsetRight(float inset) {
  _insetRight = inset;
  updateCapInset();
}

void Scale9Sprite::setInsetBottom(float inset) {
  _insetBottom = inset;
  updateCapInset();
}

void Scale9Sprite::setPreferredSize(const Size& size) {
  setContentSize(size);
  _preferredSize = size;
}

void Scale9Sprite::setContentSize(const Size& size) {
  Node::setContentSize(size);
  // Only the placing depends on the content size, so the pieces are kept and merely moved and
  // scaled at the next visit.
  _positionsAreDirty = true;
}

void Scale9Sprite::setAnchorPoint(const Vec2& anchorPoint) {
  Node::setAnchorPoint(anchorPoint);
  // Pieces are placed from the content size alone and ignore the anchor. The whole image shares
  // the node's anchor, and its position has to be worked out again with it.
  if (!_scale9Enabled && _scale9Image != nullptr) {
    _scale9Image->setAnchorPoint(anchorPoint);
    _positionsAreDirty = true;
  }
}

// ---------------------------------------------------------------------------
// Flip and scale: a flip is the sign of the node's scale on that axis
// ---------------------------------------------------------------------------

void Scale9Sprite::setScaleX(float scaleX) {
  // The stored scale carries the flip as its sign, and the getter takes it out again: with the
  // flip on, setting 2 stores -2 and getScaleX returns 2.
  Node::setScaleX(_flippedX ? -scaleX : scaleX);
}

float Scale9Sprite::getScaleX() const {
  const float scale = Node::getScaleX();
  return _flippedX ? -scale : scale;
}

void Scale9Sprite::setScaleY(float scaleY) {
  Node::setScaleY(_flippedY ? -scaleY : scaleY);
}

float Scale9Sprite::getScaleY() const {
  const float scale = Node::getScaleY();
  return _flippedY ? -scale : scale;
}

void Scale9Sprite::setScale(float scale) {
  // Goes through the setters of this class, so that a flip on either axis survives.
  setScaleX(scale);
  setScaleY(scale);
  setScaleZ(scale);
}

void Scale9Sprite::setScale(float scaleX, float scaleY) {
  setScaleX(scaleX);
  setScaleY(scaleY);
}

float Scale9Sprite::getScale() const {
  return getScaleX();
}

void Scale9Sprite::setFlippedX(bool flippedX) {
  // The scale must be read under the old flag and written under the new one. Setting the flag
  // first would make the getter and setter negate alike, and the stored sign would not change.
  const float scale = getScaleX();
  _flippedX = flippedX;
  setScaleX(scale);
}

void Scale9Sprite::setFlippedY(bool flippedY) {
  const float scale = getScaleY();
  _flippedY = flippedY;
  setScaleY(scale);
}

// ---------------------------------------------------------------------------
// Life cycle: the pieces follow the node (the source sprite does not)
// ---------------------------------------------------------------------------

void Scale9Sprite::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  // Names the nodes this one holds besides its children, so that a walk along the links can find
  // one that leads back here. The source sprite is listed even while it is not drawn.
  if (_scale9Image != nullptr) nodes.push_back(_scale9Image);
  nodes.insert(nodes.end(), _protectedChildren.begin(), _protectedChildren.end());
}

void Scale9Sprite::applyToPieces(void (Node::*operation)()) {
  // Walks the live list, so the operation must not add or remove pieces. A virtual method is
  // called as the piece's own override.
  for (Node* piece : _protectedChildren) (piece->*operation)();
}

void Scale9Sprite::onEnter() {
  // The node's own step comes first and the pieces follow, in this and the other life cycle
  // methods.
  Node::onEnter();
  applyToPieces(&Node::onEnter);
}

void Scale9Sprite::onEnterTransitionDidFinish() {
  Node::onEnterTransitionDidFinish();
  applyToPieces(&Node::onEnterTransitionDidFinish);
}

void Scale9Sprite::onExit() {
  Node::onExit();
  applyToPieces(&Node::onExit);
}

void Scale9Sprite::onExitTransitionDidStart() {
  Node::onExitTransitionDidStart();
  applyToPieces(&Node::onExitTransitionDidStart);
}

void Scale9Sprite::cleanup() {
  Node::cleanup();
  applyToPieces(&Node::cleanup);
}

// ---------------------------------------------------------------------------
// Opacity and colour
// ---------------------------------------------------------------------------

void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
  // Multiplies before dividing and drops the fraction: 200 under a parent of 100 gives 78. The
  // source sprite and pieces then receive the result in any case, as they are the node's own
  // image; children only when opacity cascades.
  _displayedOpacity = static_cast<uint8_t>(static_cast<double>(parentOpacity) * _realOpacity / 255.0);
  updateColor();
  if (_scale9Image != nullptr) _scale9Image->updateDisplayedOpacity(_displayedOpacity);
  for (Node* piece : _protectedChildren) piece->updateDisplayedOpacity(_displayedOpacity);
  if (_cascadeOpacityEnabled) {
    for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
  }
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor) {
  const auto channel = [](uint8_t parent, uint8_t real) {
    // The same rule for each channel: a parent value of 255 leaves the real value as it is, and 0
    // makes it 0.
    return static_cast<uint8_t>(static_cast<double>(parent) * real / 255.0);
  };
  _displayedColor = Color3B(channel(parentColor.r, _realColor.r), channel(parentColor.g, _realColor.g),
                            channel(parentColor.b, _realColor.b));
  updateColor();
  if (_scale9Image != nullptr) _scale9Image->updateDisplayedColor(_displayedColor);
  for (Node* piece : _protectedChildren) piece->updateDisplayedColor(_displayedColor);
  if (_cascadeColorEnabled) {
    for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
  }
}

void Scale9Sprite::disableCascadeColor() {
  // White is the neutral parent colour: multiplied by 255 and divided by 255, a node's own colour
  // comes out unchanged.
  for (Node* child : _children) child->updateDisplayedColor(Color3B::WHITE);
  for (Node* piece : _protectedChildren) piece->updateDisplayedColor(Color3B::WHITE);
  if (_scale9Image != nullptr) _scale9Image->updateDisplayedColor(Color3B::WHITE);
}

void Scale9Sprite::disableCascadeOpacity() {
  // Drops the parent's share from this node's own opacity; the 255 passed on below is the neutral
  // parent value for opacity.
  _displayedOpacity = _realOpacity;
  for (Node* child : _children) child->updateDisplayedOpacity(255);
  for (Node* piece : _protectedChildren) piece->updateDisplayedOpacity(255);
}

}  // namespace gx::ui
