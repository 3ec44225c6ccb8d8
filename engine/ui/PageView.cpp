/*
 * Lays pages side by side, each the size of the view, with the current one at x 0, and turns them
 * by drag or by call. Changes to the pages or the size raise _doLayoutDirty; doLayout then places
 * the pages and picks the first and last as boundaries, without which scrollPages moves nothing. A
 * drag shifts all pages, and its release picks the page to settle on. From there update carries
 * the slide frame by frame and reports the turn when it ends.
 */
#include "ui/PageView.h"

#include <cmath>

#include "base/RefPtr.h"
#include "base/Touch.h"

namespace gx::ui {

ObjectFactory::TInfo PageView::__Type("PageView", &PageView::createInstance);

namespace {

constexpr float kSlideTime = 0.2f;  // every slide, whatever its length

}  // namespace

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

// The pages are kept in a list whose type callers see (getPages): one standing link for it (see
// NodeLink.h), since a page a script takes out of the view stays listed.
PageView::PageView() {
  setTouchEnabled(true);
  countLinksBelow(1);
}

PageView::~PageView() = default;

PageView* PageView::create() {
  return gx::create<PageView>(&PageView::init);
}

Ref* PageView::createInstance() {
  return create();
}

bool PageView::init() {
  if (!Layout::init()) return false;
  // The neighbours of the current page lie outside the view and would be drawn there without
  // clipping.
  setClippingEnabled(true);
  return true;
}

std::string PageView::getDescription() const {
  return "PageView";
}

void PageView::onEnter() {
  Layout::onEnter();
  // Slides advance only in update, so it has to be scheduled.
  scheduleUpdate();
}

void PageView::update(float dt) {
  if (_isAutoScrolling) autoScroll(dt);
}

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------

void PageView::addPage(Layout* page) {
  // Everything is checked before the first change, so the list and the tree cannot come to differ.
  // A page already listed is ignored.
  if (page == nullptr || _pages.contains(page) || !canAddChild(page, "PageView::addPage")) return;
  addChild(page);
  _pages.pushBack(page);
  _doLayoutDirty = true;
}

void PageView::insertPage(Layout* page, int index) {
  if (index < 0 || page == nullptr || _pages.contains(page)) return;
  // An index at or past the end appends the page instead of leaving a gap.
  if (index >= _pages.size()) {
    addPage(page);
    return;
  }
  // A page the tree refuses as a child (one with another parent, this view or one of its
  // ancestors) would be laid out as a page it does not draw.
  if (!canAddChild(page, "PageView::insertPage")) return;
  _pages.insert(index, page);
  addChild(page);
  _doLayoutDirty = true;
}

void PageView::pagesChanged() {
  // Forgets both boundary pages, since either may be gone; dragging has no effect until doLayout
  // picks new ones.
  _leftBoundaryChild = nullptr;
  _rightBoundaryChild = nullptr;
  _doLayoutDirty = true;
}

void PageView::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  Layout::appendLinkedNodes(nodes);
  nodes.insert(nodes.end(), _pages.begin(), _pages.end());
}

void PageView::removePage(Layout* page) {
  if (page == nullptr) return;
  const bool boundary = page == _leftBoundaryChild || page == _rightBoundaryChild;
  // No longer a page when its handlers run: what they do to the pages keeps it out.
  RefPtr<Layout> leaving(page);
  // From here on leaving keeps the page alive, so it is still valid for removeChild.
  _pages.eraseObject(page);
  removeChild(page, true);
  _doLayoutDirty = true;
  if (boundary) pagesChanged();
}

void PageView::removePageAtIndex(ssize_t index) {
  if (index < 0 || index >= _pages.size()) return;
  removePage(_pages.at(index));
}

void PageView::removeAllPages() {
  // The pages are no longer pages when their handlers run: a page they add stays one, and one
  // they remove has already left the list.
  const Vector<Layout*> leaving(std::move(_pages));
  for (Layout* page : leaving) removeChild(page, true);
  pagesChanged();
}

Layout* PageView::getPage(ssize_t index) const {
  if (index < 0 || index >= _pages.size()) return nullptr;
  return _pages.at(index);
}

void PageView::addWidgetToPage(Widget* widget, ssize_t pageIndex, bool forceCreate) {
  if (widget == nullptr || pageIndex < 0) return;
  if (pageIndex < _pages.size()) {
    _pages.at(pageIndex)->addChild(widget);
    return;
  }
  // An index past the end adds a single page, not enough to reach it: index 7 with two pages puts
  // the widget on a new third page.
  if (!forceCreate) return;
  // A widget the tree refuses here would leave a new empty page, or one that holds an
  // ancestor of this view and is itself refused.
  if (!canAddChild(widget, "PageView::addWidgetToPage")) return;
  Layout* page = Layout::create();
  page->setContentSize(_contentSize);
  page->addChild(widget);
  addPage(page);
}

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------

void PageView::doLayout() {
  // Layout::doLayout is not called: pages are placed by their index here, not by a layout type.
  if (!_doLayoutDirty) return;
  updateAllPagesPosition();
  updateAllPagesSize();
  _leftBoundaryChild = _pages.empty() ? nullptr : _pages.front();
  _rightBoundaryChild = _pages.empty() ? nullptr : _pages.back();
  _doLayoutDirty = false;
}

void PageView::updateAllPagesPosition() {
  const ssize_t count = _pages.size();
  if (count == 0) {
    _curPageIdx = 0;
    return;
  }
  // Keeps the current index on a page after removals: at index 4 of five pages, removing two makes
  // it 2.
  if (_curPageIdx >= count) _curPageIdx = count - 1;
  const float width = _contentSize.width;
  for (ssize_t i = 0; i < count; ++i) {
    // With a width of 300 and page 1 current, the pages start at -300, 0 and 300. Any offset left
    // by a drag is dropped.
    _pages.at(i)->setPosition(Vec2(static_cast<float>(i - _curPageIdx) * width, 0.0f));
  }
}

void PageView::updateAllPagesSize() {
  for (Layout* page : _pages) page->setContentSize(_contentSize);
}

void PageView::onSizeChanged() {
  Layout::onSizeChanged();
  // The limit that scrollPages keeps the last page's right edge from crossing.
  _rightBoundary = _contentSize.width;
  _doLayoutDirty = true;
}

// ---------------------------------------------------------------------------
// Touches
// ---------------------------------------------------------------------------

bool PageView::onTouchBegan(Touch* touch, Event* event) {
  return Layout::onTouchBegan(touch, event);
}

void PageView::onTouchMoved(Touch* touch, Event* event) {
  Layout::onTouchMoved(touch, event);
  // While a child's touch is being intercepted, interceptTouchEvent moves the pages; doing it here
  // too would apply the same step twice.
  if (!_isInterceptTouch) handleMoveLogic(touch);
}

void PageView::onTouchEnded(Touch* touch, Event* event) {
  Layout::onTouchEnded(touch, event);
  if (!_isInterceptTouch) handleReleaseLogic(touch);
  _isInterceptTouch = false;
}

void PageView::onTouchCancelled(Touch* touch, Event* event) {
  Layout::onTouchCancelled(touch, event);
  if (!_isInterceptTouch) handleReleaseLogic(touch);
  _isInterceptTouch = false;
}

void PageView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
  const Vec2 location = touch->getLocation();
  switch (event) {
    case TouchEventType::BEGAN:
      _touchBeganPosition = location;
      _isInterceptTouch = true;
      break;
    case TouchEventType::MOVED: {
      // Only a horizontal movement turns pages.
      const float distance = std::fabs(sender->getTouchBeganPosition().x - location.x);
      _touchMovePosition = location;
      // Small movements leave the child pressed. Past the offset the child loses its highlight and
      // the pages follow the finger.
      if (distance > _childFocusCancelOffset) {
        sender->setHighlighted(false);
        handleMoveLogic(touch);
      }
      break;
    }
    case TouchEventType::ENDED:
    case TouchEventType::CANCELED:
      _touchEndPosition = location;
      handleReleaseLogic(touch);
      // For a sender that does not swallow touches, the flag stays set so that the view's own
      // onTouchEnded does not run the release a second time; it clears the flag itself.
      if (sender->isSwallowTouches()) _isInterceptTouch = false;
      break;
  }
}

void PageView::handleMoveLogic(Touch* touch) {
  const float offset = touch->getLocation().x - touch->getPreviousLocation().x;
  // A step without horizontal movement keeps the last direction.
  if (offset < 0.0f) {
    _touchMoveDirection = TouchDirection::LEFT;
  } else if (offset > 0.0f) {
    _touchMoveDirection = TouchDirection::RIGHT;
  }
  scrollPages(offset);
}

bool PageView::scrollPages(float offset) {
  if (_pages.empty() || _leftBoundaryChild == nullptr || _rightBoundaryChild == nullptr) return false;
  if (_touchMoveDirection == TouchDirection::LEFT) {
    const float rightEdge = _rightBoundaryChild->getRightBoundary();
    // Moving left, the last page's right edge may not come inside the view. With a view 300 wide,
    // an edge at 310 and a step of -20, the pages move only -10. The result false means the limit
    // was reached.
    if (rightEdge + offset <= _rightBoundary) {
      movePages(_rightBoundary - rightEdge);
      return false;
    }
  } else {
    const float leftEdge = _leftBoundaryChild->getLeftBoundary();
    // The same limit for the first page's left edge when moving right.
    if (leftEdge + offset >= _leftBoundary) {
      movePages(_leftBoundary - leftEdge);
      return false;
    }
  }
  movePages(offset);
  return true;
}

void PageView::movePages(float offset) {
  // All pages shift by the same amount and so stay side by side.
  for (Layout* page : _pages) page->setPosition(Vec2(page->getPosition().x + offset, page->getPosition().y));
}

void PageView::handleReleaseLogic(Touch*) {
  Layout* current = getPage(_curPageIdx);
  if (current == nullptr) return;
  const float x = current->getPosition().x;
  float threshold = _customScrollThreshold;
  if (!_usingCustomScrollThreshold) {
    // Without a custom value the threshold is half the width, worked out at each release so that
    // it follows size changes. At a width of 300, a page dragged to -160 turns to the next one,
    // while -100 slides back.
    threshold = _contentSize.width * 0.5f;
    _customScrollThreshold = threshold;
  }
  const ssize_t count = _pages.size();
  if (x <= -threshold) {
    if (_curPageIdx < count - 1) {
      scrollToPage(_curPageIdx + 1);
    } else {
      // There is no page after the last, so this asks for the shift back in one step, without a
      // slide or a turning event.
      scrollPages(-x);
    }
  } else if (x >= threshold) {
    if (_curPageIdx > 0) {
      scrollToPage(_curPageIdx - 1);
    } else {
      scrollPages(-x);
    }
  } else {
    scrollToPage(_curPageIdx);
  }
}

// ---------------------------------------------------------------------------
// Turning
// ---------------------------------------------------------------------------

void PageView::setCustomScrollThreshold(float threshold) {
  _customScrollThreshold = threshold;
  // Stops the release from replacing the value with half the width.
  _usingCustomScrollThreshold = true;
}

void PageView::scrollToPage(ssize_t index) {
  if (index < 0 || index >= _pages.size()) return;
  // The index names the target as soon as the slide starts, so a layout during the slide places
  // the pages around the target.
  _curPageIdx = index;
  // The way the page still has to go to reach x 0, negative to the left. A page at 300 gives -300
  // and, over 0.2 seconds, a speed of 1500. A page already at 0 gives a slide of no length that
  // ends at the next update.
  _autoScrollDistance = -_pages.at(index)->getPosition().x;
  _autoScrollSpeed = std::fabs(_autoScrollDistance) / kSlideTime;
  _autoScrollDirection = _autoScrollDistance > 0.0f ? TouchDirection::RIGHT : TouchDirection::LEFT;
  _isAutoScrolling = true;
}

void PageView::autoScroll(float dt) {
  float step = _autoScrollSpeed * dt;
  if (_autoScrollDirection == TouchDirection::LEFT) {
    // The distance left is negative here and rises to 0. With -100 left, a speed of 1500 and a
    // frame of 0.1 seconds, the step of 150 is cut to 100, so the slide does not overshoot.
    if (_autoScrollDistance + step >= 0.0f) {
      step = -_autoScrollDistance;
      _autoScrollDistance = 0.0f;
      _isAutoScrolling = false;
    } else {
      _autoScrollDistance += step;
    }
    scrollPages(-step);
  } else {
    // The mirror case: the distance left is positive and falls to 0.
    if (_autoScrollDistance - step <= 0.0f) {
      step = _autoScrollDistance;
      _autoScrollDistance = 0.0f;
      _isAutoScrolling = false;
    } else {
      _autoScrollDistance -= step;
    }
    scrollPages(step);
  }
  // Sent once per slide, after its last step, also when the slide only brought the same page back.
  if (!_isAutoScrolling) pageTurningEvent();
}

void PageView::pageTurningEvent() {
  if (_pageViewEventListener != nullptr && _pageViewEventSelector != nullptr) {
    (_pageViewEventListener->*_pageViewEventSelector)(this, static_cast<int>(EventType::TURNING));
  }
  sendTo(_eventCallback, this, EventType::TURNING);
  sendTo(_ccEventCallback, this, static_cast<int>(EventType::TURNING));
}

// ---------------------------------------------------------------------------
// Cloning
// ---------------------------------------------------------------------------

Widget* PageView::createCloneInstance() {
  return PageView::create();
}

void PageView::copyClonedWidgetChildren(Widget* widget) {
  auto* model = dynamic_cast<PageView*>(widget);
  if (model == nullptr) return;
  // A copy of the list, so the walk is not disturbed if cloning a page changes the model's pages.
  const Vector<Layout*> pages = model->getPages();
  for (Layout* page : pages) {
    if (auto* copy = dynamic_cast<Layout*>(page->clone())) addPage(copy);
  }
}

void PageView::copySpecialProperties(Widget* widget) {
  auto* model = dynamic_cast<PageView*>(widget);
  if (model == nullptr) return;
  Layout::copySpecialProperties(widget);
  _eventCallback = model->_eventCallback;
  _ccEventCallback = model->_ccEventCallback;
  _pageViewEventListener = model->_pageViewEventListener;
  _pageViewEventSelector = model->_pageViewEventSelector;
  // The flag goes with the threshold; without it the clone's first release would overwrite a
  // custom value.
  _usingCustomScrollThreshold = model->_usingCustomScrollThreshold;
  _customScrollThreshold = model->_customScrollThreshold;
}

}  // namespace gx::ui
