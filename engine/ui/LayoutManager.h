// The managers a layout places its widget children with, once per layout pass: the linear
// ones stack them in a column from the top or a row from the left with margins and a
// gravity across, the relative one places each against the layout or against a sibling
// named in its parameter. They set positions only, never sizes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/Ref.h"
#include "base/Vector.h"
#include "ui/Widget.h"

namespace gx::ui {

class LayoutProtocol;
class RelativeLayoutParameter;

class LayoutManager : public Ref {
 public:
  ~LayoutManager() override = default;
  virtual void doLayout(LayoutProtocol* layout) = 0;
};

class LinearVerticalLayoutManager : public LayoutManager {
 public:
  static LinearVerticalLayoutManager* create();
  void doLayout(LayoutProtocol* layout) override;
};

class LinearHorizontalLayoutManager : public LayoutManager {
 public:
  static LinearHorizontalLayoutManager* create();
  void doLayout(LayoutProtocol* layout) override;
};

class RelativeLayoutManager : public LayoutManager {
 public:
  static RelativeLayoutManager* create();
  void doLayout(LayoutProtocol* layout) override;

 protected:
  void getAllWidgets(LayoutProtocol* layout);
  // The widget the one at `index` is placed against, or null (no name, or no sibling has it).
  Widget* getRelativeWidget(size_t index);
  // False while the widget it is placed against has no position yet in this pass.
  bool caculateFinalPositionWithRelativeWidget(LayoutProtocol* layout, size_t index);
  void caculateFinalPositionWithRelativeAlign();

  int _unlayoutChildCount = 0;       // sweeps still to run
  Vector<Widget*> _widgetChildren;   // widgets with relative parameters, in child order; emptied after a pass
  Widget* _widget = nullptr;         // the widget being placed
  float _finalPositionX = 0.0f;
  float _finalPositionY = 0.0f;
  RelativeLayoutParameter* _relativeWidgetLP = nullptr;  // of the widget found by name
  // Each collected widget's relative widget (an index into _widgetChildren, -1 for none),
  // resolved once per pass through the relative names sorted with their child order: the
  // sweeps then never search (a walk of the whole list per look-up made a long chain cost the
  // cube of its length). Capacity is kept between passes.
  std::vector<std::pair<const std::string*, size_t>> _names;
  std::vector<long> _relativeIndex;
  std::vector<RelativeLayoutParameter*> _parameters;  // each collected widget's, in the same order
};

}  // namespace gx::ui
