/*
 * Arranges the children of a container widget, clips them and draws a background behind them.
 * Changes to the children, the layout type or the size only mark the layout dirty; the next visit
 * adapts the renderers, runs one layout pass and then draws plainly or between stencil or scissor
 * commands. Those commands are queued during the visit and call back into the layout when the
 * renderer executes them, so what they share is kept in fields. The background renderers are
 * protected children built from stored settings, which the setters record even while no renderer
 * exists.
 */
#include "ui/Layout.h"

#include <algorithm>

#include "2d/DrawNode.h"
#include "2d/Layer.h"
#include "base/Director.h"
#include "platform/GLView.h"
#include "renderer/Renderer.h"
#include "ui/LayoutManager.h"
#include "ui/Scale9Sprite.h"

namespace gx::ui {

ObjectFactory::TInfo Layout::__Type("Layout", &Layout::createInstance);

namespace {

// The z-order and tag of the background renderers: the colour behind the image.
constexpr int kBackGroundImageZOrder = -1;
constexpr int kBackGroundColorZOrder = -2;
constexpr int kBackGroundTag = -1;

// Exact float comparison is enough here: the values are checked against a stored copy, so a node
// that has not moved matches and the smallest move counts as a change.
bool sameTransform(const AffineTransform& x, const AffineTransform& y) {
  return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}

bool sameRect(const Rect& x, const Rect& y) {
  return x.origin.x == y.origin.x && x.origin.y == y.origin.y && x.size.width == y.size.width &&
         x.size.height == y.size.height;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

Layout::Layout() {
  // The stencil callbacks are bound once here, while the scissor ones are bound on each scissor
  // visit. Both capture this, so the layout has to outlive the commands it has queued.
  _beforeVisitCmdStencil.func = [this] { onBeforeVisitStencil(); };
  _afterDrawStencilCmd.func = [this] { onAfterDrawStencil(); };
  _afterVisitCmdStencil.func = [this] { onAfterVisitStencil(); };
}

Layout::~Layout() {
  // Released in this order, which the fields' order would not give.
  _clippingStencil.reset();
  _layoutManager.reset();
}

Layout* Layout::create() {
  return gx::create<Layout>([](Layout* made) { return made->init(); });
}

Ref* Layout::createInstance() {
  return create();
}

bool Layout::init() {
  if (!Widget::init()) return false;
  ignoreContentAdaptWithSize(false);
  // By default focus passes to the nearest child. The member is public, so a caller can install
  // another search after init; it returns a child index.
  onPassFocusToChild = [this](FocusDirection direction, Widget* base) {
    return findNearestChildWidgetIndex(direction, base);
  };
  setContentSize(Size::ZERO);
  setAnchorPoint(Vec2::ZERO);
  return true;
}

std::string Layout::getDescription() const {
  return "Layout";
}

// ---------------------------------------------------------------------------
// Children
// ---------------------------------------------------------------------------

void Layout::addChild(Node* child) {
  // The child's own z-order and tag are read here, so it must not be null.
  addChild(child, child->getLocalZOrder(), child->getTag());
}

void Layout::addChild(Node* child, int localZOrder) {
  addChild(child, localZOrder, child->getTag());
}

void Layout::addChild(Node* child, int localZOrder, int tag) {
  // Done before the child joins, so the next layout pass finds a parameter of the kind its manager
  // expects. Children that are not widgets get none.
  if (auto* widget = dynamic_cast<Widget*>(child)) supplyTheLayoutParameterLackToChild(widget);
  Widget::addChild(child, localZOrder, tag);
  _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int localZOrder, const std::string& name) {
  if (auto* widget = dynamic_cast<Widget*>(child)) supplyTheLayoutParameterLackToChild(widget);
  Widget::addChild(child, localZOrder, name);
  _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup) {
  Widget::removeChild(child, cleanup);
  _doLayoutDirty = true;
}

void Layout::removeAllChildren() {
  Widget::removeAllChildren();
  _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
  Widget::removeAllChildrenWithCleanup(cleanup);
  _doLayoutDirty = true;
}

void Layout::supplyTheLayoutParameterLackToChild(Widget* child) {
  if (child == nullptr) return;
  switch (_layoutType) {
    case Type::HORIZONTAL:
    case Type::VERTICAL:
      // A cast of null gives null, so a child with no parameter and a child with the wrong kind
      // both get a fresh one, while a matching parameter keeps its settings. Going from VERTICAL
      // to HORIZONTAL therefore keeps each linear parameter, and going to RELATIVE replaces it.
      if (dynamic_cast<LinearLayoutParameter*>(child->getLayoutParameter()) == nullptr) {
        child->setLayoutParameter(LinearLayoutParameter::create());
      }
      break;
    case Type::RELATIVE:
      if (dynamic_cast<RelativeLayoutParameter*>(child->getLayoutParameter()) == nullptr) {
        child->setLayoutParameter(RelativeLayoutParameter::create());
      }
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Layout pass
// ---------------------------------------------------------------------------

void Layout::setLayoutType(Type type) {
  // Stored before the loop, because supplyTheLayoutParameterLackToChild picks the parameter kind
  // from _layoutType.
  _layoutType = type;
  for (Node* child : _children) {
    if (auto* widget = dynamic_cast<Widget*>(child)) supplyTheLayoutParameterLackToChild(widget);
  }
  _doLayoutDirty = true;
}

void Layout::forceDoLayout() {
  // Without the mark doLayout would return at once.
  _doLayoutDirty = true;
  doLayout();
}

void Layout::doLayout() {
  if (!_doLayoutDirty) return;
  // The managers read the children through getLayoutElements, so their order has to be settled
  // first.
  sortAllChildren();
  // The manager is kept between passes (the linear ones hold nothing; the relative one keeps
  // its lists' capacity), so a steady relayout allocates nothing.
  if (_layoutManager == nullptr || _layoutManagerType != _layoutType) {
    _layoutManager = createLayoutManager();
    _layoutManagerType = _layoutType;
  }
  // ABSOLUTE has no manager: the children stay where they were put, and the pass only sorts them
  // and clears the mark.
  if (_layoutManager != nullptr) _layoutManager->doLayout(this);
  // Cleared last, so a mark set on this layout while the manager moves and sizes children is
  // dropped and does not cause another pass in the next frame.
  _doLayoutDirty = false;
}

LayoutManager* Layout::createLayoutManager() {
  switch (_layoutType) {
    case Type::VERTICAL:
      return LinearVerticalLayoutManager::create();
    case Type::HORIZONTAL:
      return LinearHorizontalLayoutManager::create();
    case Type::RELATIVE:
      return RelativeLayoutManager::create();
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------
// Life cycle and size
// ---------------------------------------------------------------------------

void Layout::onEnter() {
  Widget::onEnter();
  // The stencil is not added as a child, so entering and leaving the scene must be passed on to it
  // by hand.
  if (_clippingStencil != nullptr) _clippingStencil->onEnter();
  _doLayoutDirty = true;
  _clippingRectDirty = true;
}

void Layout::onExit() {
  Widget::onExit();
  if (_clippingStencil != nullptr) _clippingStencil->onExit();
}

void Layout::onSizeChanged() {
  Widget::onSizeChanged();
  setStencilClippingSize();
  _doLayoutDirty = true;
  _clippingRectDirty = true;
  if (_backGroundImage != nullptr) {
    // A plain image keeps its size and is only centred again; a nine-sliced one is also stretched
    // to the new size.
    _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
    if (_backGroundScale9Enabled) _backGroundImage->setPreferredSize(_contentSize);
  }
  if (_colorRender != nullptr) _colorRender->setContentSize(_contentSize);
  if (_gradientRender != nullptr) _gradientRender->setContentSize(_contentSize);
}

// ---------------------------------------------------------------------------
// Visit and clipping
// ---------------------------------------------------------------------------

void Layout::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  if (!_visible) return;
  // Both steps come before any drawing is queued, since they can still change the size and
  // position of what is about to be drawn.
  adaptRenderers();
  doLayout();
  if (!_clippingEnabled) {
    Widget::visit(renderer, parentTransform, parentFlags);
  } else if (_clippingType == ClippingType::STENCIL) {
    stencilClippingVisit(renderer, parentTransform, parentFlags);
  } else {
    scissorClippingVisit(renderer, parentTransform, parentFlags);
  }
}

void Layout::setClippingEnabled(bool enabled) {
  if (enabled == _clippingEnabled) return;
  _clippingEnabled = enabled;
  // Scissor clipping needs no object of its own, so the flag alone switches it.
  if (_clippingType != ClippingType::STENCIL) return;
  if (enabled) {
    _clippingStencil = DrawNode::create();
    // A layout that is already running gets no further onEnter for this new stencil, so it is
    // entered here; the branch below does the reverse before letting it go.
    if (_running) _clippingStencil->onEnter();
    setStencilClippingSize();
  } else if (_clippingStencil != nullptr) {
    if (_running) _clippingStencil->onExit();
    _clippingStencil.reset();
  }
}

void Layout::setClippingType(ClippingType type) {
  if (type == _clippingType) return;
  const bool clipping = _clippingEnabled;
  // Clipping is switched off under the old type and on again under the new one, so the stencil is
  // released or created as needed. From STENCIL to SCISSOR with clipping on, the first call exits
  // and drops the stencil and the second only sets the flag. With clipping off, both calls return
  // early.
  setClippingEnabled(false);
  _clippingType = type;
  setClippingEnabled(clipping);
}

void Layout::setStencilClippingSize() {
  if (!_clippingEnabled || _clippingType != ClippingType::STENCIL || _clippingStencil == nullptr) return;
  const Vec2 corners[4] = {Vec2::ZERO, Vec2(_contentSize.width, 0.0f),
                           Vec2(_contentSize.width, _contentSize.height), Vec2(0.0f, _contentSize.height)};
  const Color4F green(0.0f, 1.0f, 0.0f, 1.0f);
  // Drawing adds to what the node already holds, so the old outline has to go first. A size of 200
  // by 100 then gives the corners (0,0), (200,0), (200,100) and (0,100).
  _clippingStencil->clear();
  _clippingStencil->drawPolygon(corners, 4, green, 0.0f, green);
}

void Layout::stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  if (!_visible) return;
  // Has to come first: it is the only step that takes in parentTransform, and _modelViewTransform,
  // used for the queue and the stencil below, depends on it.
  const uint32_t flags = processParentFlags(parentTransform, parentFlags);
  // The first function draws the stencil shape and the second the content it limits. Both capture
  // locals by reference, so they must be called before this method returns.
  queueStencilClippedVisit(
      renderer, _director, _modelViewTransform, _globalZOrder,
      {_groupCommand, _beforeVisitCmdStencil, _afterDrawStencilCmd, _afterVisitCmdStencil},
      [&] { _clippingStencil->visit(renderer, _modelViewTransform, flags); },
      [&] { visitProtectedChildrenAndSelf(renderer, flags); });
}

// This callback and the two after it run when the renderer reaches their commands, not during the
// visit. They share _stencilLayer, so they must run in the order begin, afterDrawStencil, end.
void Layout::onBeforeVisitStencil() {
  _stencilLayer.begin(false);
}

void Layout::onAfterDrawStencil() {
  _stencilLayer.afterDrawStencil();
}

void Layout::onAfterVisitStencil() {
  _stencilLayer.end();
}

void Layout::scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  // The scissor works by position in the queue: this command goes in ahead of the content's
  // commands and its partner after them, so whatever is queued in between is drawn clipped.
  _beforeVisitCmdScissor.init(_globalZOrder);
  _beforeVisitCmdScissor.func = [this] { onBeforeVisitScissor(); };
  renderer->addCommand(&_beforeVisitCmdScissor);

  ProtectedNode::visit(renderer, parentTransform, parentFlags);

  _afterVisitCmdScissor.init(_globalZOrder);
  _afterVisitCmdScissor.func = [this] { onAfterVisitScissor(); };
  renderer->addCommand(&_afterVisitCmdScissor);
}

void Layout::onBeforeVisitScissor() {
  // What was in force before comes back afterwards, so an enclosing scissor keeps clipping
  // the siblings drawn after this layout. The state cache knows it: nothing is read from GL.
  _savedScissor = GL::scissorState();
  GLView* view = _director->getOpenGLView();
  // The old state is already saved at this point, so onAfterVisitScissor has a valid state to
  // restore even when there is no view.
  if (view == nullptr) return;
  // The rectangle is worked out when the command runs, so it follows the transforms as they stand
  // then rather than at the time of queuing.
  GL::setScissorState({true, view->scissorBoxOfRect(getClippingRect())});
}

void Layout::onAfterVisitScissor() {
  GL::setScissorState(_savedScissor);
}

// Looks through directly nested layouts only; a parent of another kind ends the search with null.
// An ancestor counts whichever clipping type it uses, so a stencil-clipped one also narrows the
// scissor rectangle.
Layout* Layout::findClippingParent() {
  for (auto* parent = dynamic_cast<Layout*>(_parent); parent != nullptr;
       parent = dynamic_cast<Layout*>(parent->getParent())) {
    if (parent->isClippingEnabled()) return parent;
  }
  return nullptr;
}

// Resolves the clipping ancestors first, by recursion, and reuses the cached rectangle only if the
// parent, its rectangle and the world transform are all unchanged. The size is not compared, so
// onSizeChanged must set _clippingRectDirty.
const Rect& Layout::getClippingRect() {
  const AffineTransform toWorld = getNodeToWorldAffineTransform();
  Layout* clippingParent = findClippingParent();
  // ZERO is only a filler for having no clipping parent; comparing the pointer as well tells that
  // case from a parent whose rectangle is empty.
  const Rect parentRect = clippingParent != nullptr ? clippingParent->getClippingRect() : Rect::ZERO;
  if (!_clippingRectDirty && clippingParent == _clippingParent && sameTransform(toWorld, _clippingRectTransform) &&
      sameRect(parentRect, _clippingParentRect)) {
    return _clippingRect;
  }
  // Kept for the comparison above and not dereferenced here, because the parent is not retained.
  _clippingParent = clippingParent;
  _clippingRectTransform = toWorld;
  _clippingParentRect = parentRect;
  // The world bounding box of the layout's own rectangle, whatever its anchor, rotation or flips.
  const Rect own = RectApplyAffineTransform(Rect(0.0f, 0.0f, _contentSize.width, _contentSize.height), toWorld);
  // For example, an own box at (50,50) of 100 by 100 inside a parent box at (0,0) of 100 by 100
  // leaves (50,50) with 50 by 50.
  _clippingRect = clippingParent != nullptr ? intersectRect(own, parentRect) : own;
  _clippingRectDirty = false;
  return _clippingRect;
}

// ---------------------------------------------------------------------------
// Background colour
// ---------------------------------------------------------------------------

void Layout::setBackGroundColorType(BackGroundColorType type) {
  if (_colorType == type) return;
  // _colorType still holds the old type here, which decides what to remove: leaving SOLID drops
  // the colour layer and leaving GRADIENT the gradient layer. The new type may be stored only
  // after both checks.
  if (_colorRender != nullptr && (_colorType == BackGroundColorType::NONE || _colorType == BackGroundColorType::SOLID)) {
    removeProtectedChild(_colorRender, true);
    _colorRender = nullptr;
  }
  if (_gradientRender != nullptr &&
      (_colorType == BackGroundColorType::NONE || _colorType == BackGroundColorType::GRADIENT)) {
    removeProtectedChild(_gradientRender, true);
    _gradientRender = nullptr;
  }
  _colorType = type;
  if (type == BackGroundColorType::SOLID) {
    // The layer is built from the stored colour, and the opacity follows separately because
    // _cColor carries none.
    _colorRender = LayerColor::create(Color4B(_cColor), _contentSize.width, _contentSize.height);
    _colorRender->setOpacity(_cOpacity);
    addProtectedChild(_colorRender, kBackGroundColorZOrder, kBackGroundTag);
  } else if (type == BackGroundColorType::GRADIENT) {
    _gradientRender = LayerGradient::create();
    _gradientRender->setContentSize(_contentSize);
    // Every stored setting is applied to the new layer, since the setters may have been called
    // while there was no gradient to receive them.
    _gradientRender->setStartOpacity(_cOpacity);
    _gradientRender->setEndOpacity(_cOpacity);
    _gradientRender->setStartColor(_gStartColor);
    _gradientRender->setEndColor(_gEndColor);
    _gradientRender->setVector(_alongVector);
    addProtectedChild(_gradientRender, kBackGroundColorZOrder, kBackGroundTag);
  }
}

void Layout::setBackGroundColor(const Color3B& color) {
  // Recorded even without a colour layer, so a later switch to SOLID starts with this colour.
  _cColor = color;
  if (_colorRender != nullptr) _colorRender->setColor(color);
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor) {
  _gStartColor = startColor;
  _gEndColor = endColor;
  if (_gradientRender != nullptr) {
    _gradientRender->setStartColor(startColor);
    _gradientRender->setEndColor(endColor);
  }
}

void Layout::setBackGroundColorOpacity(uint8_t opacity) {
  _cOpacity = opacity;
  // One opacity serves both types: a solid layer takes it directly, while a gradient needs it at
  // both ends to stay evenly transparent.
  if (_colorType == BackGroundColorType::SOLID && _colorRender != nullptr) {
    _colorRender->setOpacity(opacity);
  } else if (_colorType == BackGroundColorType::GRADIENT && _gradientRender != nullptr) {
    _gradientRender->setStartOpacity(opacity);
    _gradientRender->setEndOpacity(opacity);
  }
}

void Layout::setBackGroundColorVector(const Vec2& vector) {
  _alongVector = vector;
  if (_gradientRender != nullptr) _gradientRender->setVector(vector);
}

// ---------------------------------------------------------------------------
// Background image
// ---------------------------------------------------------------------------

void Layout::addBackGroundImage() {
  _backGroundImage = Scale9Sprite::create();
  _backGroundImage->setScale9Enabled(false);
  addProtectedChild(_backGroundImage, kBackGroundImageZOrder, kBackGroundTag);
  _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType texType) {
  // An empty name leaves the current image in place; removeBackGroundImage is the way to take it
  // away.
  if (fileName.empty()) return;
  if (_backGroundImage == nullptr) {
    addBackGroundImage();
    // A new renderer starts out plain, so the stored nine-slice choice is applied before the image
    // is loaded into it.
    _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
  }
  _backGroundImageFileName = fileName;
  _bgImageTexType = texType;
  switch (texType) {
    case TextureResType::LOCAL:
      _backGroundImage->initWithFile(fileName);
      break;
    case TextureResType::PLIST:
      _backGroundImage->initWithSpriteFrameName(fileName);
      break;
  }
  if (_backGroundScale9Enabled) _backGroundImage->setPreferredSize(_contentSize);
  _backGroundImageTextureSize = _backGroundImage->getContentSize();
  _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
  // Applied after the load, so a colour or opacity chosen earlier, even before there was an image,
  // shows on this one.
  applyBackGroundImageLook();
}

// Uses _backGroundImage without a check, so the caller must have made sure it exists.
void Layout::applyBackGroundImageLook() {
  _backGroundImage->setColor(_backGroundImageColor);
  _backGroundImage->setOpacity(_backGroundImageOpacity);
}

// The colour, opacity, cap insets and nine-slice choice are kept, so the next image set takes them
// over.
void Layout::removeBackGroundImage() {
  if (_backGroundImage == nullptr) return;
  removeProtectedChild(_backGroundImage, true);
  _backGroundImage = nullptr;
  _backGroundImageFileName.clear();
  _backGroundImageTextureSize = Size::ZERO;
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
  if (_backGroundScale9Enabled == enabled) return;
  _backGroundScale9Enabled = enabled;
  if (_backGroundImage == nullptr) {
    // A renderer is made even when no image was ever set, because the lines below use it
    // unchecked. With an empty stored name setBackGroundImage returns at once and the renderer
    // stays without an image.
    addBackGroundImage();
    setBackGroundImage(_backGroundImageFileName, _bgImageTexType);
  }
  _backGroundImage->setScale9Enabled(_backGroundScale9Enabled);
  // Insets reach the renderer only while nine-slice is on, so those stored before the switch have
  // to be sent again.
  setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
  // Stored as given, whether or not they can be applied yet.
  _backGroundImageCapInsets = capInsets;
  if (_backGroundScale9Enabled && _backGroundImage != nullptr) _backGroundImage->setCapInsets(capInsets);
}

void Layout::setBackGroundImageColor(const Color3B& color) {
  _backGroundImageColor = color;
  if (_backGroundImage != nullptr) _backGroundImage->setColor(color);
}

void Layout::setBackGroundImageOpacity(uint8_t opacity) {
  _backGroundImageOpacity = opacity;
  if (_backGroundImage != nullptr) _backGroundImage->setOpacity(opacity);
}

// ---------------------------------------------------------------------------
// Cloning
// ---------------------------------------------------------------------------

Widget* Layout::createCloneInstance() {
  return Layout::create();
}

void Layout::copySpecialProperties(Widget* widget) {
  auto* layout = dynamic_cast<Layout*>(widget);
  if (layout == nullptr) return;
  setBackGroundImageScale9Enabled(layout->_backGroundScale9Enabled);
  // Does nothing when the source has no image name, since empty names are ignored.
  setBackGroundImage(layout->_backGroundImageFileName, layout->_bgImageTexType);
  setBackGroundImageCapInsets(layout->_backGroundImageCapInsets);
  setBackGroundColorType(layout->_colorType);
  setBackGroundColor(layout->_cColor);
  setBackGroundColor(layout->_gStartColor, layout->_gEndColor);
  setBackGroundColorOpacity(layout->_cOpacity);
  setBackGroundColorVector(layout->_alongVector);
  setLayoutType(layout->_layoutType);
  setClippingEnabled(layout->_clippingEnabled);
  // Works after setClippingEnabled because it rebuilds the clipping itself. Copying a
  // scissor-clipped layout into a new one first makes a stencil, as STENCIL is the default type,
  // and this call then drops it.
  setClippingType(layout->_clippingType);
  _loopFocus = layout->_loopFocus;
  _passFocusToChild = layout->_passFocusToChild;
  _isInterceptTouch = layout->_isInterceptTouch;
}

void Layout::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  Widget::appendLinkedNodes(nodes);
  appendLinks(nodes, {_backGroundImage, _colorRender, _gradientRender, _clippingStencil});
}

}  // namespace gx::ui
