// A scroll view whose content is a list of widgets, the items, in one column (vertical) or
// one row (horizontal), laid out by the inner container's linear layout with a fixed gap
// between neighbours and a gravity across the list. Default items are clones of an item
// model; a touch on an item reports its start and end as events and selects its index.
#pragma once

#include <functional>
#include <vector>

#include "2d/NodeLink.h"
#include "base/RefPtr.h"
#include "ui/ScrollView.h"

namespace gx::ui {

// The deprecated target-and-selector pair of the item events.
typedef void (Ref::*SEL_ListViewEvent)(Ref*, int);

class ListView : public ScrollView {
 public:
  enum class Gravity { LEFT = 0, RIGHT = 1, CENTER_HORIZONTAL = 2, TOP = 3, BOTTOM = 4, CENTER_VERTICAL = 5 };
  enum class EventType { ON_SELECTED_ITEM_START = 0, ON_SELECTED_ITEM_END = 1 };
  typedef std::function<void(Ref*, EventType)> ccListViewCallback;

  ListView();
  ~ListView() override;

  static ListView* create();
  static Ref* createInstance();

  // --- node operations: widget children are items too ----------------------------------------
  std::string getDescription() const override;
  void addChild(Node* child) override;
  void addChild(Node* child, int localZOrder) override;
  void addChild(Node* child, int localZOrder, int tag) override;
  void addChild(Node* child, int localZOrder, const std::string& name) override;
  void removeChild(Node* child, bool cleanup = true) override;
  void removeAllChildren() override;
  void removeAllChildrenWithCleanup(bool cleanup) override;
  bool init() override;
  void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
  void forceDoLayout() override;
  void doLayout() override;
  // Vertical and horizontal only; BOTH and NONE are ignored.
  void setDirection(Direction direction) override;

  // --- items ----------------------------------------------------------------------------------
  // The widget the default-item operations clone; one that is this list or one of its
  // ancestors, or leads back to one, is refused, logged, the model before kept.
  void setItemModel(Widget* model);
  void pushBackDefaultItem();
  void insertDefaultItem(ssize_t index);
  void pushBackCustomItem(Widget* item);
  void insertCustomItem(Widget* item, ssize_t index);
  void removeItem(ssize_t index);
  void removeLastItem();
  void removeAllItems();
  Widget* getItem(ssize_t index) const;
  Vector<Widget*>& getItems() { return _items; }
  ssize_t getIndex(Widget* item) const;
  ssize_t getCurSelectedIndex() const { return _curSelectedIndex; }

  // --- arrangement ----------------------------------------------------------------------------
  void setGravity(Gravity gravity);
  Gravity getGravity() const { return _gravity; }
  void setItemsMargin(float margin);
  float getItemsMargin() const { return _itemsMargin; }
  void requestRefreshView() { _refreshViewDirty = true; }
  void refreshView();

  // The item events; the scroll events keep the scroll view's addEventListener.
  void addEventListener(const ccListViewCallback& callback) { _eventCallback = callback; }
  using ScrollView::addEventListener;

  // The model and the items as links (see NodeLink.h), beside the protected children.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  void onSizeChanged() override;
  Widget* createCloneInstance() override;
  void copySpecialProperties(Widget* model) override;
  void copyClonedWidgetChildren(Widget* model) override;

  void remedyLayoutParameter(Widget* item);
  void remedyVerticalLayoutParameter(LinearLayoutParameter* parameter, ssize_t itemIndex);
  void remedyHorizontalLayoutParameter(LinearLayoutParameter* parameter, ssize_t itemIndex);
  void updateInnerContainerSize();
  void selectedItemEvent(TouchEventType event);

  NodeLink<Widget> _model{this};  // cloned by the default-item operations
  Vector<Widget*> _items;         // list order; links under one standing count (see the constructor)
  Gravity _gravity = Gravity::CENTER_VERTICAL;
  float _itemsMargin = 0.0f;
  ssize_t _curSelectedIndex = 0;
  bool _refreshViewDirty = true;
  Ref* _listViewEventListener = nullptr;  // not retained
  SEL_ListViewEvent _listViewEventSelector = nullptr;
  ccListViewCallback _eventCallback;

 private:
  void remedyLayoutParameter(Widget* item, ssize_t itemIndex);
  // Files a child that was just added (it has a parent now) as an item when it is a widget.
  void addItemIfAdded(Node* child);
  static ObjectFactory::TInfo __Type;
};

}  // namespace gx::ui
