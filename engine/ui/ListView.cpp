/*
 * Keeps an ordered list of widgets beside the children of a scroll view and arranges them in one
 * column or row. An added widget goes into the tree first and is listed only if the tree took it;
 * a removed one leaves the list first. Item operations and changes of gravity, gap or size only
 * raise _refreshViewDirty. The next layout then rewrites each item's z order and linear parameter
 * from its index and sizes the inner container to hold them.
 */
#include "ui/ListView.h"


#include "base/ConsoleLog.h"

namespace gx::ui {

ObjectFactory::TInfo ListView::__Type("ListView", &ListView::createInstance);

// ---------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------

// The items are kept in a list whose type callers see (getItems): one standing link for it (see
// NodeLink.h), since an item a script takes out of the inner container stays listed.
ListView::ListView() {
  setTouchEnabled(true);
  countLinksBelow(1);
}

ListView::~ListView() = default;

ListView* ListView::create() {
  return gx::create<ListView>(&ListView::init);
}

Ref* ListView::createInstance() {
  return create();
}

bool ListView::init() {
  if (!ScrollView::init()) return false;
  setLayoutType(Type::VERTICAL);
  return true;
}

std::string ListView::getDescription() const {
  return "ListView";
}

void ListView::setDirection(Direction direction) {
  switch (direction) {
    case Direction::VERTICAL: setLayoutType(Type::VERTICAL); break;
    case Direction::HORIZONTAL: setLayoutType(Type::HORIZONTAL); break;
    case Direction::BOTH:
    case Direction::NONE: return;
  }
  // Reached only for the two single-axis directions, so the layout type and the scroll direction
  // change together or not at all.
  ScrollView::setDirection(direction);
}

// ---------------------------------------------------------------------------
// Children and items
// ---------------------------------------------------------------------------

void ListView::addChild(Node* child) {
  addChild(child, child->getLocalZOrder(), child->getName());
}

void ListView::addChild(Node* child, int localZOrder) {
  addChild(child, localZOrder, child->getName());
}

void ListView::addChild(Node* child, int localZOrder, int tag) {
  // Looked up before the base call: afterwards, a child refused because it already had a parent
  // would look the same as one just added. Null counts as having a parent, so it is never listed.
  const bool hadParent = child == nullptr || child->getParent() != nullptr;
  ScrollView::addChild(child, localZOrder, tag);
  if (!hadParent) addItemIfAdded(child);
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name) {
  const bool hadParent = child == nullptr || child->getParent() != nullptr;
  ScrollView::addChild(child, localZOrder, name);
  if (!hadParent) addItemIfAdded(child);
}

void ListView::addItemIfAdded(Node* child) {
  // A child the list refused (itself or one of its ancestors) is still without a parent.
  auto* widget = dynamic_cast<Widget*>(child);
  // Plain nodes stay children without becoming items, so an item index counts widgets only.
  if (widget != nullptr && widget->getParent() != nullptr) _items.pushBack(widget);
}

void ListView::removeChild(Node* child, bool cleanup) {
  // Off the list before the tree lets go of it, so handlers run by the removal no longer find it
  // among the items.
  if (auto* widget = dynamic_cast<Widget*>(child)) _items.eraseObject(widget);
  ScrollView::removeChild(child, cleanup);
}

void ListView::removeAllChildren() {
  removeAllChildrenWithCleanup(true);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
  // The items are no longer items when their handlers run: one they add stays an item.
  _items.clear();
  ScrollView::removeAllChildrenWithCleanup(cleanup);
}

void ListView::setItemModel(Widget* model) {
  if (model == nullptr || !canLink(model, "ListView::setItemModel: the model")) return;
  _model = model;
}

void ListView::appendLinkedNodes(std::vector<const Node*>& nodes) const {
  ScrollView::appendLinkedNodes(nodes);
  appendLinks(nodes, {_model});
  nodes.insert(nodes.end(), _items.begin(), _items.end());
}

void ListView::pushBackDefaultItem() {
  if (_model == nullptr) return;
  Widget* item = _model->clone();
  if (item == nullptr) return;
  // The clone is not listed yet, so its index is not 0 and it gets the leading gap even as the
  // first item. The refresh requested below sets the margin by its true place.
  remedyLayoutParameter(item);
  addChild(item);
  _refreshViewDirty = true;
}

void ListView::insertDefaultItem(ssize_t index) {
  if (_model == nullptr) return;
  if (index < 0 || index > _items.size()) {
    log("ListView::insertDefaultItem: index %zd outside 0...%zd, ignored", index, _items.size());
    return;
  }
  // A model that yields no clone is caught and logged there as a missing item.
  insertCustomItem(_model->clone(), index);
}

void ListView::pushBackCustomItem(Widget* item) {
  if (item == nullptr) {
    log("ListView::pushBackCustomItem: no item, ignored");
    return;
  }
  remedyLayoutParameter(item);
  // Ends in the overload that takes a name, which also files the widget in the item list.
  addChild(item);
  _refreshViewDirty = true;
}

void ListView::insertCustomItem(Widget* item, ssize_t index) {
  if (item == nullptr) {
    log("ListView::insertCustomItem: no item, ignored");
    return;
  }
  // The size itself is a valid index and appends: with three items, 0 to 3 are accepted.
  if (index < 0 || index > _items.size()) {
    log("ListView::insertCustomItem: index %zd outside 0...%zd, ignored", index, _items.size());
    return;
  }
  // Into the container without a second append to the items (the scroll view's one-argument
  // form would come back through this class's three-argument one). An item the tree refuses
  // (logged there: one with a parent, this list or one of its ancestors) is no item.
  const bool hadParent = item->getParent() != nullptr;
  ScrollView::addChild(item, item->getLocalZOrder(), item->getTag());
  if (hadParent || item->getParent() == nullptr) return;
  _items.insert(index, item);
  // The item is listed by now, so its real index decides the margin. The items after it, including
  // a former first one that now needs a gap, wait for the refresh.
  remedyLayoutParameter(item);
  _refreshViewDirty = true;
}

void ListView::removeItem(ssize_t index) {
  // An index outside the list gives null here, and the call does nothing.
  Widget* item = getItem(index);
  if (item == nullptr) return;
  removeChild(item, true);
  _refreshViewDirty = true;
}

void ListView::removeLastItem() {
  // An empty list passes -1, which removeItem ignores.
  removeItem(_items.size() - 1);
}

void ListView::removeAllItems() {
  removeAllChildren();
}

Widget* ListView::getItem(ssize_t index) const {
  if (index < 0 || index >= _items.size()) return nullptr;
  return _items.at(index);
}

ssize_t ListView::getIndex(Widget* item) const {
  if (item == nullptr) return -1;
  return _items.getIndex(item);
}

// ---------------------------------------------------------------------------
// Arrangement
// ---------------------------------------------------------------------------

void ListView::setGravity(Gravity gravity) {
  if (_gravity == gravity) return;
  _gravity = gravity;
  // Only marks the list; the items' parameters are rewritten by the next layout.
  _refreshViewDirty = true;
}

void ListView::setItemsMargin(float margin) {
  if (_itemsMargin == margin) return;
  _itemsMargin = margin;
  _refreshViewDirty = true;
}

void ListView::onSizeChanged() {
  ScrollView::onSizeChanged();
  // The inner container takes its extent across the list from this size, so it has to be measured
  // again.
  _refreshViewDirty = true;
}

void ListView::remedyLayoutParameter(Widget* item) {
  // Looks the index up in the list. refreshView passes the index it already has and so avoids a
  // search for each item.
  remedyLayoutParameter(item, getIndex(item));
}

// An item placed by the linear layout needs a linear parameter: one of another kind is not
// read as linear, the item gets a linear one of its own.
void ListView::remedyLayoutParameter(Widget* item, ssize_t itemIndex) {
  // An item without a parameter also gives null here and is given a linear one.
  auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
  const bool created = parameter == nullptr;
  if (created) parameter = LinearLayoutParameter::create();
  switch (_direction) {
    case Direction::VERTICAL: remedyVerticalLayoutParameter(parameter, itemIndex); break;
    case Direction::HORIZONTAL: remedyHorizontalLayoutParameter(parameter, itemIndex); break;
    default: break;
  }
  // A linear parameter the item already had is changed in place; only a new one has to be handed
  // over, after it is filled in.
  if (created) item->setLayoutParameter(parameter);
}

void ListView::remedyVerticalLayoutParameter(LinearLayoutParameter* parameter, ssize_t itemIndex) {
  using LinearGravity = LinearLayoutParameter::LinearGravity;
  switch (_gravity) {
    case Gravity::LEFT: parameter->setGravity(LinearGravity::LEFT); break;
    case Gravity::RIGHT: parameter->setGravity(LinearGravity::RIGHT); break;
    case Gravity::CENTER_HORIZONTAL: parameter->setGravity(LinearGravity::CENTER_HORIZONTAL); break;
    // A gravity of the other axis leaves the parameter's own as it was. The default
    // CENTER_VERTICAL, for example, leaves a new parameter of a vertical list at NONE.
    default: break;
  }
  // The gap is the top margin of each item but the first: with a gap of 10, three items get 0, 10
  // and 10. The whole margin is replaced, so one a caller set on a linear parameter is lost.
  parameter->setMargin(itemIndex == 0 ? Margin::ZERO : Margin(0.0f, _itemsMargin, 0.0f, 0.0f));
}

void ListView::remedyHorizontalLayoutParameter(LinearLayoutParameter* parameter, ssize_t itemIndex) {
  using LinearGravity = LinearLayoutParameter::LinearGravity;
  switch (_gravity) {
    case Gravity::TOP: parameter->setGravity(LinearGravity::TOP); break;
    case Gravity::BOTTOM: parameter->setGravity(LinearGravity::BOTTOM); break;
    case Gravity::CENTER_VERTICAL: parameter->setGravity(LinearGravity::CENTER_VERTICAL); break;
    default: break;
  }
  // The same rule as in a column, with the gap as the left margin.
  parameter->setMargin(itemIndex == 0 ? Margin::ZERO : Margin(_itemsMargin, 0.0f, 0.0f, 0.0f));
}

void ListView::refreshView() {
  // Each item's index is its place in the walk.
  const ssize_t count = _items.size();
  for (ssize_t i = 0; i < count; ++i) {
    Widget* item = _items.at(i);
    item->setLocalZOrder(static_cast<int>(i));
    remedyLayoutParameter(item, i);
  }
  // Counts one gap fewer than there are items, which matches the margins just written.
  updateInnerContainerSize();
}

void ListView::updateInnerContainerSize() {
  const ssize_t count = _items.size();
  // Three items of height 40 with a gap of 10 give 20 for the gaps and 140 in total. The test for
  // an empty list keeps the sum from starting at minus one gap.
  const float gaps = count > 0 ? static_cast<float>(count - 1) * _itemsMargin : 0.0f;
  float total = gaps;
  switch (_direction) {
    case Direction::VERTICAL:
      for (Widget* item : _items) total += item->getContentSize().height;
      // Along the list the size is the sum of the items; across it, the list's own width.
      setInnerContainerSize(Size(_contentSize.width, total));
      break;
    case Direction::HORIZONTAL:
      for (Widget* item : _items) total += item->getContentSize().width;
      setInnerContainerSize(Size(total, _contentSize.height));
      break;
    default: break;
  }
}

void ListView::doLayout() {
  Layout::doLayout();
  // However many changes raised the flag, one refresh covers them.
  if (_refreshViewDirty) {
    refreshView();
    _refreshViewDirty = false;
  }
}

void ListView::forceDoLayout() {
  // The refresh comes before the forced layout, so the container is arranged with the new
  // parameters and size.
  if (_refreshViewDirty) {
    refreshView();
    _refreshViewDirty = false;
  }
  _innerContainer->forceDoLayout();
}

// ---------------------------------------------------------------------------
// Item touches
// ---------------------------------------------------------------------------

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
  ScrollView::interceptTouchEvent(event, sender, touch);
  // Movement is left to the scroll view; it neither selects an item nor sends an item event.
  if (event == TouchEventType::MOVED) return;
  // Climbs from the touched widget to the direct child of the inner container, so a touch on a
  // button inside a row selects the row. If the climb finds none, the index stays as it was.
  for (Widget* widget = sender; widget != nullptr;) {
    if (widget->getParent() == _innerContainer) {
      _curSelectedIndex = getIndex(widget);
      break;
    }
    widget = dynamic_cast<Widget*>(widget->getParent());
  }
  // A sender without highlight sends no event, though the index above has already been updated.
  if (sender->isHighlighted()) selectedItemEvent(event);
}

void ListView::selectedItemEvent(TouchEventType event) {
  // An ended and a cancelled touch both report the end, so each listener has to treat them alike.
  const EventType type = event == TouchEventType::BEGAN ? EventType::ON_SELECTED_ITEM_START : EventType::ON_SELECTED_ITEM_END;
  const int number = static_cast<int>(type);
  if (_listViewEventListener != nullptr && _listViewEventSelector != nullptr) {
    (_listViewEventListener->*_listViewEventSelector)(this, number);
  }
  sendTo(_eventCallback, this, type);
  sendTo(_ccEventCallback, this, number);
}

// ---------------------------------------------------------------------------
// Cloning
// ---------------------------------------------------------------------------

Widget* ListView::createCloneInstance() {
  return ListView::create();
}

void ListView::copyClonedWidgetChildren(Widget* widget) {
  auto* model = dynamic_cast<ListView*>(widget);
  if (model == nullptr) return;
  // Copies the items, not the raw children, and adds each copy as an item so that it enters both
  // the tree and the list.
  for (Widget* item : model->getItems()) {
    if (Widget* copy = item->clone()) pushBackCustomItem(copy);
  }
}

void ListView::copySpecialProperties(Widget* widget) {
  auto* model = dynamic_cast<ListView*>(widget);
  if (model == nullptr) return;
  ScrollView::copySpecialProperties(widget);
  // The clone shares the model widget instead of copying it.
  setItemModel(model->_model.get());
  setItemsMargin(model->_itemsMargin);
  setGravity(model->_gravity);
  _listViewEventListener = model->_listViewEventListener;
  _listViewEventSelector = model->_listViewEventSelector;
  _eventCallback = model->_eventCallback;
}

}  // namespace gx::ui
