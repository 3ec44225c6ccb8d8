// The older system-font label, kept for scripts and game code that create it by name: a plain
// node that owns one Label as its only child and forwards to it. Setters that can change the
// text's size mark the wrapper dirty; it copies the inner label's size into its own at its
// next visit or size query.
#pragma once

#include <string>

#include "2d/LabelProtocol.h"
#include "2d/Node.h"
#include "2d/NodeLink.h"
#include "base/FontDefinition.h"
#include "base/Protocols.h"

namespace gx {

class Label;

class LabelTTF : public Node, public LabelProtocol, public BlendProtocol {
 public:
  static LabelTTF* create();
  static LabelTTF* create(const std::string& string, const std::string& fontName, float fontSize,
                          const Size& dimensions = Size::ZERO,
                          TextHAlignment hAlignment = TextHAlignment::CENTER,
                          TextVAlignment vAlignment = TextVAlignment::TOP);
  static LabelTTF* createWithFontDefinition(const std::string& string, const FontDefinition& textDefinition);

  bool initWithString(const std::string& string, const std::string& fontName, float fontSize,
                      const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::CENTER,
                      TextVAlignment vAlignment = TextVAlignment::TOP);
  bool initWithStringAndTextDefinition(const std::string& string, const FontDefinition& textDefinition);

  void setString(const std::string& label) override;
  const std::string& getString() const override;

  void setTextDefinition(const FontDefinition& theDefinition);
  const FontDefinition& getTextDefinition() const;
  // The shadow is black at the given opacity (0 to 1); the last argument is not used.
  void enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur,
                    bool mustUpdateTexture = true);
  // Also removes an outline.
  void disableShadow(bool mustUpdateTexture = true);
  void enableStroke(const Color3B& strokeColor, float strokeSize, bool mustUpdateTexture = true);
  // Also removes a shadow.
  void disableStroke(bool mustUpdateTexture = true);
  void setFontFillColor(const Color3B& tintColor, bool mustUpdateTexture = true);

  TextHAlignment getHorizontalAlignment() const;
  void setHorizontalAlignment(TextHAlignment alignment);
  TextVAlignment getVerticalAlignment() const;
  void setVerticalAlignment(TextVAlignment verticalAlignment);
  const Size& getDimensions() const;
  void setDimensions(const Size& dim);
  float getFontSize() const;
  void setFontSize(float fontSize);
  const std::string& getFontName() const;
  void setFontName(const std::string& fontName);

  void setBlendFunc(const BlendFunc& blendFunc) override;
  const BlendFunc& getBlendFunc() const override;
  // Mirror the text through the inner label's scale.
  virtual void setFlippedX(bool flippedX);
  virtual void setFlippedY(bool flippedY);
  Label* getInnerLabel() const { return _renderLabel; }

  // --- node overrides ---------------------------------------------------------------------
  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
  std::string getDescription() const override;
  const Size& getContentSize() const override;
  Rect getBoundingBox() const override;
  // The inner label: a link (see NodeLink.h), held while a script takes it out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  LabelTTF();
  ~LabelTTF() override = default;
  void copyInnerSize();

  NodeLink<Label> _renderLabel{this};  // the only child, held too: a script can take it out
  bool _contentDirty = false;     // the inner size must be copied again

 private:
  LabelTTF(const LabelTTF&) = delete;
  LabelTTF& operator=(const LabelTTF&) = delete;
};

}  // namespace gx
