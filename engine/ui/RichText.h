// Rich text: a sequence of elements (a run of text in its own font, size, colour and opacity;
// an image; any node) laid out in reading order, either on one line as wide as its content
// (ignore-size) or wrapped into lines of the widget's width from the top down. Every change
// only marks the layout dirty; the next visit rebuilds all renderers from the elements.
#pragma once

#include <string>
#include <vector>

#include "base/Types.h"
#include "base/Vector.h"
#include "ui/Widget.h"

namespace gx::ui {

class RichElement : public Ref {
 public:
  enum class Type { TEXT = 0, IMAGE = 1, CUSTOM = 2 };

  RichElement() = default;
  ~RichElement() override = default;

  bool init(int tag, const Color3B& color, uint8_t opacity);

  Type _type = Type::TEXT;
  int _tag = 0;
  Color3B _color;
  uint8_t _opacity = 255;
};

class RichElementText : public RichElement {
 public:
  RichElementText() { _type = Type::TEXT; }

  static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                 const std::string& fontName, float fontSize);
  bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
            const std::string& fontName, float fontSize);

  std::string _text;
  std::string _fontName;
  float _fontSize = 0.0f;
};

class RichElementImage : public RichElement {
 public:
  RichElementImage() { _type = Type::IMAGE; }

  static RichElementImage* create(int tag, const Color3B& color, uint8_t opacity,
                                  const std::string& filePath);
  bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);

  std::string _filePath;
  Rect _textureRect;
  int _textureType = 0;
};

class RichElementCustomNode : public RichElement {
 public:
  RichElementCustomNode() { _type = Type::CUSTOM; }
  ~RichElementCustomNode() override;

  // Null (false) for a null node.
  static RichElementCustomNode* create(int tag, const Color3B& color, uint8_t opacity, Node* customNode);
  bool init(int tag, const Color3B& color, uint8_t opacity, Node* customNode);

  RefPtr<Node> _customNode;
};

class RichText : public Widget {
 public:
  RichText();
  ~RichText() override;

  static RichText* create();

  std::string getDescription() const override;
  bool init() override;

  // A null element changes nothing; insertElement takes an index from 0 to the count, and
  // removeElement an index inside the list or an element in it; anything else changes nothing.
  void insertElement(RichElement* element, int index);
  void pushBackElement(RichElement* element);
  void removeElement(int index);
  void removeElement(RichElement* element);
  const Vector<RichElement*>& getElements() const { return _richElements; }

  // Takes effect at the next rebuild that something else causes.
  void setVerticalSpace(float space) { _verticalSpace = space; }
  void setAnchorPoint(const Vec2& point) override;
  using Node::setAnchorPoint;
  Size getVirtualRendererSize() const override;
  void ignoreContentAdaptWithSize(bool ignore) override;
  void formatText();
  // The node that holds every renderer.
  Node* getRenderersContainer() const { return _elementRenderersContainer; }

 protected:
  void adaptRenderers() override;
  void initRenderer() override;

  void handleTextRenderer(const std::string& text, const std::string& fontName, float fontSize,
                          const Color3B& color, uint8_t opacity);
  void handleImageRenderer(const std::string& filePath, const Color3B& color, uint8_t opacity);
  void handleCustomRenderer(Node* renderer);
  void formarRenderers();
  void addNewLine();
  void pushToContainer(Node* renderer);

  bool _formatTextDirty = true;
  Vector<RichElement*> _richElements;
  std::vector<Vector<Node*>> _elementRenders;  // the renderers of each line, only during a rebuild
  float _leftSpaceWidth = 0.0f;                // still free on the current line
  float _verticalSpace = 0.0f;                 // extra space above every line
  Node* _elementRenderersContainer = nullptr;  // protected child
};

}  // namespace gx::ui
