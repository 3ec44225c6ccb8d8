// The push button: a normal, a pressed and a disabled image, each drawn by its own nine-slice
// sprite, and a title label centred over them. The widget owns touches and the bright
// states; the button decides how each state looks (the pressed zoom, the grey disabled
// look), how its content size follows the normal image or the title, and how it clones.
#pragma once

#include <string>

#include "2d/NodeLink.h"
#include "base/ObjectFactory.h"
#include "base/Types.h"
#include "ui/Widget.h"

namespace gx {
class Label;
}

namespace gx::ui {

class Scale9Sprite;

class Button : public Widget {
 public:
  Button();
  ~Button() override;

  static Button* create();
  static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                        const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);
  static Ref* createInstance();

  std::string getDescription() const override;
  bool init() override;
  virtual bool init(const std::string& normalImage, const std::string& selectedImage,
                    const std::string& disableImage, TextureResType texType);

  // --- images --------------------------------------------------------------------------------
  void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                    TextureResType texType = TextureResType::LOCAL);
  void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
  void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::LOCAL);
  void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);

  virtual void setScale9Enabled(bool enabled);
  bool isScale9Enabled() const { return _scale9Enabled; }
  void setCapInsets(const Rect& capInsets);
  void setCapInsetsNormalRenderer(const Rect& capInsets);
  void setCapInsetsPressedRenderer(const Rect& capInsets);
  void setCapInsetsDisabledRenderer(const Rect& capInsets);
  const Rect& getCapInsetsNormalRenderer() const { return _capInsetsNormal; }
  const Rect& getCapInsetsPressedRenderer() const { return _capInsetsPressed; }
  const Rect& getCapInsetsDisabledRenderer() const { return _capInsetsDisabled; }

  void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
  void setZoomScale(float scale) { _zoomScale = scale; }
  float getZoomScale() const { return _zoomScale; }

  // --- title ---------------------------------------------------------------------------------
  void setTitleText(const std::string& text);
  const std::string& getTitleText() const;
  void setTitleColor(const Color3B& color);
  Color3B getTitleColor() const;
  void setTitleFontSize(float size);
  float getTitleFontSize() const { return static_cast<float>(_fontSize); }
  void setTitleFontName(const std::string& fontName);
  const std::string& getTitleFontName() const { return _fontName; }
  Label* getTitleRenderer() const { return _titleRenderer; }

  // --- sizes ---------------------------------------------------------------------------------
  const Size& getNormalTextureSize() const { return _normalTextureSize; }
  virtual Size getNormalSize() const;
  Size getVirtualRendererSize() const override;
  Node* getVirtualRenderer() override;
  void ignoreContentAdaptWithSize(bool ignore) override;
  void updateContentSize();

  // The renderers, for the looks a test or an editor inspects.
  Scale9Sprite* getRendererNormal() const { return _buttonNormalRenderer; }
  Scale9Sprite* getRendererClicked() const { return _buttonClickedRenderer; }
  Scale9Sprite* getRendererDisabled() const { return _buttonDisableRenderer; }

  // The renderers: links (see NodeLink.h), kept while a script takes them out of the tree.
  void appendLinkedNodes(std::vector<const Node*>& nodes) const override;

 protected:
  void onSizeChanged() override;
  void initRenderer() override;
  void onPressStateChangedToNormal() override;
  void onPressStateChangedToPressed() override;
  void onPressStateChangedToDisabled() override;
  void adaptRenderers() override;
  Widget* createCloneInstance() override;
  void copySpecialProperties(Widget* model) override;

  void normalTextureScaleChangedWithSize();
  void pressedTextureScaleChangedWithSize();
  void disabledTextureScaleChangedWithSize();

  enum class FontType { SYSTEM = 0, TTF = 1 };

  NodeLink<Scale9Sprite> _buttonNormalRenderer{this};   // protected child
  NodeLink<Scale9Sprite> _buttonClickedRenderer{this};  // protected child
  NodeLink<Scale9Sprite> _buttonDisableRenderer{this};  // protected child
  NodeLink<Label> _titleRenderer{this};                 // protected child
  float _zoomScale = 0.1f;                         // added to the scale while pressed
  std::string _normalFileName;                     // last name loaded per state
  std::string _clickedFileName;
  std::string _disabledFileName;
  bool _prevIgnoreSize = true;  // restored when nine-slice is switched off
  bool _scale9Enabled = false;
  Rect _capInsetsNormal;  // restricted to each image's size
  Rect _capInsetsPressed;
  Rect _capInsetsDisabled;
  TextureResType _normalTexType = TextureResType::LOCAL;
  TextureResType _pressedTexType = TextureResType::LOCAL;
  TextureResType _disabledTexType = TextureResType::LOCAL;
  Size _normalTextureSize;  // natural size of each loaded image
  Size _pressedTextureSize;
  Size _disabledTextureSize;
  bool _pressedActionEnabled = false;
  float _normalTextureScaleXInSize = 1.0f;  // the scales that fit each image to the content size
  float _normalTextureScaleYInSize = 1.0f;
  float _pressedTextureScaleXInSize = 1.0f;
  float _pressedTextureScaleYInSize = 1.0f;
  bool _normalTextureLoaded = false;
  bool _pressedTextureLoaded = false;
  bool _disabledTextureLoaded = false;
  bool _normalTextureAdaptDirty = true;
  bool _pressedTextureAdaptDirty = true;
  bool _disabledTextureAdaptDirty = true;
  std::string _fontName = "Thonburi";
  int _fontSize = 10;
  FontType _type = FontType::SYSTEM;

 private:
  static ObjectFactory::TInfo __Type;
};

}  // namespace gx::ui
