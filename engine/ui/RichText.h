// Rich text: a sequence of elements (a run of text in its own font, size, colour and opacity;
// an image; any node) laid out in reading order, either on one line as wide as its content
// (ignore-size) or wrapped into lines of the widget's width from the top down. Every change
// only marks the layout dirty; the next visit rebuilds all renderers from the elements.
//
// A custom element's node is a link of every rich text that lists the element (see NodeLink.h):
// one that is the rich text, one of its ancestors or leads back to one is refused when the
// element is inserted, and a node that has a parent elsewhere when the renderers are rebuilt is
// left out of the layout, neither moved nor tinted.
#pragma once

#include <string>
#include <vector>

#include "2d/NodeLink.h"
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

  RefPtr<Node> _customNode;  // a rich text that lists the element links it (RichText::_customNodes)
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
  // A custom element whose node leads back to this rich text is refused (logged).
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
  // The protected children, the renderers' container and the nodes of the custom elements.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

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
  // Whether a custom element's node may be laid out in this rebuild: not when it has a parent
  // elsewhere or an earlier element placed it already, nor when it leads back to this widget.
  bool canPlaceCustomNode(Node* node) const;
  // Whether an element may be listed (a custom element's node must not lead back here).
  bool canListElement(RichElement* element, const char* what) const;
  // Lists the custom elements' nodes anew and asks for a new layout.
  void elementsChanged();

  bool _formatTextDirty = true;
  Vector<RichElement*> _richElements;
  // The custom elements' nodes, in order: what this widget draws besides its children, each a
  // link counted on this widget. Listed anew whenever the elements change.
  NodeLinkList<Node> _customNodes{this};
  std::vector<Vector<Node*>> _elementRenders;  // the renderers of each line, only during a rebuild
  float _leftSpaceWidth = 0.0f;                // still free on the current line
  float _verticalSpace = 0.0f;                 // extra space above every line
  NodeLink<Node> _elementRenderersContainer{this};  // protected child; a link (see NodeLink.h)
};

}  // namespace gx::ui
