// The base of nodes that draw fixed-size tiles cut from one image (character-map labels,
// tile maps): it owns a texture atlas over the image, knows how many tiles fit in a row and
// a column, and draws the first `quadsToDraw` quads of the atlas with one quad command.
// Subclasses fill the quads in updateAtlasValues. With a premultiplied texture the colour
// set is kept aside and the node's colour carries it multiplied by the opacity.
#pragma once

#include <string>

#include "2d/Node.h"
#include "base/Protocols.h"
#include "base/RefPtr.h"
#include "base/Types.h"
#include "renderer/QuadCommand.h"
#include "renderer/TextureAtlas.h"

namespace gx {

class Texture2D;
class TextureAtlas;

class AtlasNode : public Node, public TextureProtocol {
 public:
  // Tiles of tileWidth x tileHeight from the image file; room for itemsToRender quads.
  static AtlasNode* create(const std::string& filename, int tileWidth, int tileHeight, int itemsToRender);

  bool initWithTileFile(const std::string& tile, int tileWidth, int tileHeight, int itemsToRender);
  bool initWithTexture(Texture2D* texture, int tileWidth, int tileHeight, int itemsToRender);

  // Rebuilds the quads; nothing here.
  virtual void updateAtlasValues() {}

  Texture2D* getTexture() const override;
  void setTexture(Texture2D* texture) override;
  void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
  const BlendFunc& getBlendFunc() const override { return _blendFunc; }

  void setTextureAtlas(TextureAtlas* textureAtlas);
  TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
  // Kept between none and the atlas's capacity (logged when it had to be).
  void setQuadsToDraw(ssize_t quadsToDraw);
  ssize_t getQuadsToDraw() const { return _quadsToDraw; }
  // Count tiles in the texture's pixels rather than its points.
  void setIgnoreContentScaleFactor(bool ignore) { _ignoreContentScaleFactor = ignore; }
  int getItemsPerRow() const { return _itemsPerRow; }
  int getItemsPerColumn() const { return _itemsPerColumn; }
  int getItemWidth() const { return _itemWidth; }
  int getItemHeight() const { return _itemHeight; }

  // --- node overrides -------------------------------------------------------------------
  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
  void setOpacity(uint8_t opacity) override;
  const Color3B& getColor() const override;
  void setColor(const Color3B& color) override;
  void setOpacityModifyRGB(bool value) override;
  bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

 protected:
  AtlasNode() = default;
  ~AtlasNode() override;

  void calculateMaxItems();
  void updateBlendFunc();

  int _itemsPerRow = 0;                         // tiles in a row of the image
  int _itemsPerColumn = 0;                      // tiles in a column of the image
  int _itemWidth = 0;                           // tile width
  int _itemHeight = 0;                          // tile height
  Color3B _colorUnmodified = Color3B(0, 0, 0);  // the colour as set, before the opacity
  RefPtr<TextureAtlas> _textureAtlas;
  bool _opacityModifyRGB = false;
  BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
  ssize_t _quadsToDraw = 0;                // quads drawn from the start of the atlas
  bool _ignoreContentScaleFactor = false;  // tile counts from the pixel size
  QuadCommand _quadCommand;                // reused every frame

 private:
  AtlasNode(const AtlasNode&) = delete;
  AtlasNode& operator=(const AtlasNode&) = delete;
};

}  // namespace gx
