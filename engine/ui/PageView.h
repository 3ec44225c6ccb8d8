// One page at a time out of a horizontal row of pages. A drag moves every page together;
// the release snaps to the neighbour when the current page went past a threshold, or back,
// with a slide of 0.2 s; the end of every slide is reported as a page-turning event. Pages
// are ordinary children (layouts of the page view's size) moved one by one.
#pragma once

#include <functional>

#include "ui/Layout.h"

namespace gx::ui {

// The deprecated target-and-selector pair of the page event.
typedef void (Ref::*SEL_PageViewEvent)(Ref*, int);

class PageView : public Layout {
 public:
  enum class EventType { TURNING = 0 };
  enum class TouchDirection { LEFT = 0, RIGHT = 1 };
  typedef std::function<void(Ref*, EventType)> ccPageViewCallback;

  PageView();
  ~PageView() override;

  static PageView* create();
  static Ref* createInstance();

  std::string getDescription() const override;
  void onEnter() override;
  void update(float dt) override;
  bool init() override;
  bool onTouchBegan(Touch* touch, Event* event) override;
  void onTouchMoved(Touch* touch, Event* event) override;
  void onTouchEnded(Touch* touch, Event* event) override;
  void onTouchCancelled(Touch* touch, Event* event) override;
  void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
  // The type is fixed: no layout manager runs on a page view.
  void setLayoutType(Type) override {}
  Type getLayoutType() const override { return Type::ABSOLUTE; }
  void doLayout() override;

  // --- the page view's own operations, in their slot order -----------------------------------
  // Moves every page by the offset, clamped so that the first and last pages stay inside
  // the view's edges; true when the whole offset was applied.
  virtual bool scrollPages(float offset);
  virtual void handleMoveLogic(Touch* touch);
  virtual void handleReleaseLogic(Touch* touch);

  // --- pages ----------------------------------------------------------------------------------
  // A page becomes a child: one the tree refuses as a child (see Node::addChild) is logged and
  // the pages stay as they were.
  void addPage(Layout* page);
  void insertPage(Layout* page, int index);
  void removePage(Layout* page);
  void removePageAtIndex(ssize_t index);
  void removeAllPages();
  Layout* getPage(ssize_t index) const;
  Vector<Layout*>& getPages() { return _pages; }
  // The pages as links (see NodeLink.h), beside what a layout keeps.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;
  // With `forceCreate` past the last page, a new page takes the widget; none is made for a
  // widget the tree refuses as this view's descendant (logged).
  void addWidgetToPage(Widget* widget, ssize_t pageIndex, bool forceCreate);

  // --- turning --------------------------------------------------------------------------------
  void scrollToPage(ssize_t index);
  ssize_t getCurPageIndex() const { return _curPageIdx; }
  void setCustomScrollThreshold(float threshold);
  float getCustomScrollThreshold() const { return _customScrollThreshold; }
  void setUsingCustomScrollThreshold(bool flag) { _usingCustomScrollThreshold = flag; }
  bool isUsingCustomScrollThreshold() const { return _usingCustomScrollThreshold; }
  void addEventListener(const ccPageViewCallback& callback) { _eventCallback = callback; }
  bool isAutoScrolling() const { return _isAutoScrolling; }

 protected:
  void onSizeChanged() override;
  Widget* createCloneInstance() override;
  void copySpecialProperties(Widget* model) override;
  void copyClonedWidgetChildren(Widget* model) override;

  void updateAllPagesSize();
  void updateAllPagesPosition();
  void autoScroll(float dt);
  void movePages(float offset);
  void pageTurningEvent();
  // The page list changed: the next pass re-places the pages, and until then no drag or
  // release reads a boundary page that may be gone.
  void pagesChanged();

  bool _isAutoScrolling = false;
  float _autoScrollDistance = 0.0f;  // still to slide, positive to the right
  float _autoScrollSpeed = 0.0f;     // points per second
  TouchDirection _autoScrollDirection = TouchDirection::LEFT;
  ssize_t _curPageIdx = 0;
  Vector<Layout*> _pages;  // left to right; links under one standing count (see the constructor)
  TouchDirection _touchMoveDirection = TouchDirection::LEFT;
  Widget* _leftBoundaryChild = nullptr;   // the first page as of the last pass; not retained
  Widget* _rightBoundaryChild = nullptr;  // the last page as of the last pass; not retained
  float _leftBoundary = 0.0f;
  float _rightBoundary = 0.0f;
  float _customScrollThreshold = 0.0f;
  bool _usingCustomScrollThreshold = false;
  float _childFocusCancelOffset = 5.0f;  // horizontal points a child's touch travels before the view takes it
  Ref* _pageViewEventListener = nullptr;  // not retained
  SEL_PageViewEvent _pageViewEventSelector = nullptr;
  ccPageViewCallback _eventCallback;

 private:
  static ObjectFactory::TInfo __Type;
};

}  // namespace gx::ui
