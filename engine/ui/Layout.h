// The container widget. Its children are arranged by a layout type (absolute, or through the
// vertical, horizontal or relative managers) once per frame when something changed; it can
// clip its content to its rectangle (stencil or scissor) and show a solid or gradient colour
// and a plain or nine-slice image behind it. The scroll, list and page views and the boxes
// derive from it.
#pragma once

#include <functional>
#include <string>

#include "2d/NodeLink.h"
#include "2d/StencilLayer.h"
#include "base/ObjectFactory.h"
#include "base/RefPtr.h"
#include "host/GLES.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "ui/Widget.h"

namespace gx {
class DrawNode;
class LayerColor;
class LayerGradient;
}  // namespace gx

namespace gx::ui {

class LayoutManager;
class Scale9Sprite;

// What the layout managers see of a layout.
class LayoutProtocol {
 public:
  virtual ~LayoutProtocol() = default;
  virtual LayoutManager* createLayoutManager() = 0;
  virtual Size getLayoutContentSize() const = 0;
  virtual const Vector<Node*>& getLayoutElements() const = 0;
  virtual void doLayout() = 0;
};

class Layout : public Widget, public LayoutProtocol {
 public:
  enum class Type { ABSOLUTE = 0, VERTICAL = 1, HORIZONTAL = 2, RELATIVE = 3 };
  enum class ClippingType { STENCIL = 0, SCISSOR = 1 };
  enum class BackGroundColorType { NONE = 0, SOLID = 1, GRADIENT = 2 };

  Layout();
  ~Layout() override;

  static Layout* create();
  static Ref* createInstance();

  // --- node and widget operations ---------------------------------------------------------
  std::string getDescription() const override;
  void addChild(Node* child) override;
  void addChild(Node* child, int localZOrder) override;
  void addChild(Node* child, int localZOrder, int tag) override;
  void addChild(Node* child, int localZOrder, const std::string& name) override;
  void removeChild(Node* child, bool cleanup = true) override;
  void removeAllChildren() override;
  void removeAllChildrenWithCleanup(bool cleanup) override;
  void onEnter() override;
  void onExit() override;
  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
  using Widget::visit;
  bool init() override;

  // --- the layout's own operations ----------------------------------------------------------
  virtual void setClippingEnabled(bool enabled);
  virtual bool isClippingEnabled() const { return _clippingEnabled; }
  virtual void setLayoutType(Type type);
  virtual Type getLayoutType() const { return _layoutType; }
  virtual void forceDoLayout();
  void doLayout() override;
  LayoutManager* createLayoutManager() override;
  Size getLayoutContentSize() const override { return getContentSize(); }
  const Vector<Node*>& getLayoutElements() const override { return getChildren(); }

  void requestDoLayout() { _doLayoutDirty = true; }

  // --- clipping -------------------------------------------------------------------------------
  void setClippingType(ClippingType type);
  ClippingType getClippingType() const { return _clippingType; }
  // The world rectangle a scissor-clipped layout draws in: the world bounding box of its
  // own rectangle, inside its clipping ancestors; recomputed whenever its size, its world
  // transform or an ancestor's rectangle changed.
  const Rect& getClippingRect();
  // The stencil nesting level whose commands are running (counted with the clipping
  // nodes'): -1 outside every stencil-clipped node.
  static int getStencilLayer() { return StencilLayer::currentLevel(); }

  // --- background colour --------------------------------------------------------------------
  void setBackGroundColorType(BackGroundColorType type);
  BackGroundColorType getBackGroundColorType() const { return _colorType; }
  void setBackGroundColor(const Color3B& color);
  void setBackGroundColor(const Color3B& startColor, const Color3B& endColor);
  const Color3B& getBackGroundColor() const { return _cColor; }
  const Color3B& getBackGroundStartColor() const { return _gStartColor; }
  const Color3B& getBackGroundEndColor() const { return _gEndColor; }
  void setBackGroundColorOpacity(uint8_t opacity);
  uint8_t getBackGroundColorOpacity() const { return _cOpacity; }
  void setBackGroundColorVector(const Vec2& vector);
  const Vec2& getBackGroundColorVector() const { return _alongVector; }

  // --- background image ---------------------------------------------------------------------
  void setBackGroundImage(const std::string& fileName, TextureResType texType = TextureResType::LOCAL);
  void removeBackGroundImage();
  void setBackGroundImageScale9Enabled(bool enabled);
  bool isBackGroundImageScale9Enabled() const { return _backGroundScale9Enabled; }
  void setBackGroundImageCapInsets(const Rect& capInsets);
  const Rect& getBackGroundImageCapInsets() const { return _backGroundImageCapInsets; }
  void setBackGroundImageColor(const Color3B& color);
  const Color3B& getBackGroundImageColor() const { return _backGroundImageColor; }
  void setBackGroundImageOpacity(uint8_t opacity);
  uint8_t getBackGroundImageOpacity() const { return _backGroundImageOpacity; }
  const Size& getBackGroundImageTextureSize() const { return _backGroundImageTextureSize; }

  // --- focus state (the search operations come with the focus navigation) -------------------
  void setLoopFocus(bool loop) { _loopFocus = loop; }
  bool isLoopFocus() const { return _loopFocus; }
  void setPassFocusToChild(bool pass) { _passFocusToChild = pass; }
  bool isPassFocusToChild() const { return _passFocusToChild; }

  std::function<int(FocusDirection, Widget*)> onPassFocusToChild;
  Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

  // The background renderers and the clipping stencil: links (see NodeLink.h), kept while a
  // script takes a renderer out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  void onSizeChanged() override;
  Widget* createCloneInstance() override;
  void copySpecialProperties(Widget* model) override;

  void supplyTheLayoutParameterLackToChild(Widget* child);
  void addBackGroundImage();
  void setStencilClippingSize();
  void stencilClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
  void scissorClippingVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
  void onBeforeVisitStencil();
  void onAfterDrawStencil();
  void onAfterVisitStencil();
  void onBeforeVisitScissor();
  void onAfterVisitScissor();
  void applyBackGroundImageLook();
  Layout* findClippingParent();

  // --- the focus search (FocusNavigation.cpp) -------------------------------------------------
  Widget* passFocusToChild(FocusDirection direction, Widget* current);
  Widget* getNextFocusedWidget(FocusDirection direction, Widget* current);
  Widget* getPreviousFocusedWidget(FocusDirection direction, Widget* current);
  // Whether `widget` sits at the edge, in `direction`, of every enclosing layout.
  bool isLastWidgetInContainer(Widget* widget, FocusDirection direction) const;
  bool isWidgetAncestorSupportLoopFocus(Widget* widget, FocusDirection direction) const;
  // Chooses the child-search function: nearest or farthest from `baseWidget`.
  void findProperSearchingFunctor(FocusDirection direction, Widget* baseWidget);
  int findNearestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
  int findFarthestChildWidgetIndex(FocusDirection direction, Widget* baseWidget);
  float calculateNearestDistance(Widget* baseWidget);
  float calculateFarthestDistance(Widget* baseWidget);
  int findFirstFocusEnabledWidgetIndex() const;
  Widget* findFirstNonLayoutWidget() const;
  // The first widget child at `index` or later, else the first before it; null for none.
  Widget* getChildWidgetByIndex(ssize_t index) const;
  bool checkFocusEnabledChild() const;
  Vec2 getWorldCenterPoint(Widget* widget) const;
  Size getLayoutAccumulatedSize() const;

 private:
  Widget* enterFoundWidget(FocusDirection direction, Widget* current, Widget* found);
  Widget* focusFallback(Widget* current) const;
  Widget* leaveOrStay(FocusDirection direction, Widget* current);
  int findChildWidgetIndex(FocusDirection direction, Widget* baseWidget, bool nearest);
  float calculateDistance(Widget* baseWidget, bool nearest);

 protected:

  bool _backGroundScale9Enabled = false;
  NodeLink<Scale9Sprite> _backGroundImage{this};  // a protected child (z -1), or null
  std::string _backGroundImageFileName;
  Rect _backGroundImageCapInsets;
  BackGroundColorType _colorType = BackGroundColorType::NONE;
  TextureResType _bgImageTexType = TextureResType::LOCAL;
  Size _backGroundImageTextureSize;  // natural size of the loaded image
  Color3B _backGroundImageColor = Color3B::WHITE;
  uint8_t _backGroundImageOpacity = 255;
  NodeLink<LayerColor> _colorRender{this};        // a protected child (z -2) while the type is solid
  NodeLink<LayerGradient> _gradientRender{this};  // a protected child (z -2) while the type is gradient
  Color3B _cColor = Color3B::WHITE;
  Color3B _gStartColor = Color3B::WHITE;
  Color3B _gEndColor = Color3B::WHITE;
  Vec2 _alongVector = Vec2(0.0f, -1.0f);
  uint8_t _cOpacity = 255;  // for both colour layers
  bool _clippingEnabled = false;
  Type _layoutType = Type::ABSOLUTE;
  ClippingType _clippingType = ClippingType::STENCIL;
  NodeLink<DrawNode> _clippingStencil{this};  // present while stencil clipping is on
  Rect _clippingRect;                    // cached world rectangle for scissor clipping
  Layout* _clippingParent = nullptr;     // nearest enclosing clipping layout; not retained
  bool _clippingRectDirty = true;
  AffineTransform _clippingRectTransform = AffineTransform::IDENTITY;  // the world transform it was made with
  Rect _clippingParentRect;  // the parent's rectangle it was made inside

  StencilLayer _stencilLayer{"Layout"};  // this layout's stencil level, while its commands run
  GL::ScissorState _savedScissor;  // saved by the before-scissor command

  GroupCommand _groupCommand;
  CustomCommand _beforeVisitCmdStencil;
  CustomCommand _afterDrawStencilCmd;
  CustomCommand _afterVisitCmdStencil;
  CustomCommand _beforeVisitCmdScissor;
  CustomCommand _afterVisitCmdScissor;

  bool _doLayoutDirty = true;
  RefPtr<LayoutManager> _layoutManager;  // made for _layoutManagerType
  Type _layoutManagerType = Type::ABSOLUTE;
  bool _isInterceptTouch = false;  // a scroll or page view took the touch over from a child
  bool _loopFocus = false;
  bool _passFocusToChild = true;
  bool _isFocusPassing = false;

 private:
  static ObjectFactory::TInfo __Type;
};

}  // namespace gx::ui
