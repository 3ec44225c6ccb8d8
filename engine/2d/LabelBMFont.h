// The older bitmap-font label, kept for scripts, editor files and game code that create it by
// name: a plain node that owns one Label as its only child and forwards to it. It remembers its
// description file and copies the inner label's size into its own, so layout code that reads
// the wrapper's size sees the text's.
#pragma once

#include <string>

#include "2d/LabelProtocol.h"
#include "2d/Node.h"
#include "2d/NodeLink.h"
#include "base/FontDefinition.h"
#include "base/Protocols.h"
#include "math/Vec2.h"

namespace gx {

class Label;
class Sprite;

class LabelBMFont : public Node, public LabelProtocol, public BlendProtocol {
 public:
  static LabelBMFont* create();
  // Null when the description cannot be loaded.
  static LabelBMFont* create(const std::string& str, const std::string& fntFile, float width = 0,
                             TextHAlignment alignment = TextHAlignment::LEFT,
                             const Vec2& imageOffset = Vec2::ZERO);

  bool initWithString(const std::string& str, const std::string& fntFile, float width = 0,
                      TextHAlignment alignment = TextHAlignment::LEFT, const Vec2& imageOffset = Vec2::ZERO);

  void setString(const std::string& newString) override;
  const std::string& getString() const override;
  virtual void setAlignment(TextHAlignment alignment);
  virtual void setWidth(float width);
  virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);
  // Switches the inner font when the file differs; the wrapper's size is copied later.
  void setFntFile(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
  const std::string& getFntFile() const { return _fntFile; }
  // The inner label's sprite of that letter (not a child of the wrapper).
  virtual Sprite* getLetter(int index);
  Label* getInnerLabel() const { return _label; }

  void setBlendFunc(const BlendFunc& blendFunc) override;
  const BlendFunc& getBlendFunc() const override;

  // --- node overrides ---------------------------------------------------------------------
  std::string getDescription() const override;
  const Size& getContentSize() const override;
  // The letter of that index, as getLetter.
  Node* getChildByTag(int tag) const override;
  Rect getBoundingBox() const override;
  void setColor(const Color3B& color) override;
  void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
  bool isOpacityModifyRGB() const override;
  // The inner label: a link (see NodeLink.h), held while a script takes it out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  LabelBMFont();
  ~LabelBMFont() override = default;
  void copyInnerSize();

  std::string _fntFile;
  NodeLink<Label> _label{this};  // the only child, held too: a script can take it out

 private:
  LabelBMFont(const LabelBMFont&) = delete;
  LabelBMFont& operator=(const LabelBMFont&) = delete;
};

}  // namespace gx
