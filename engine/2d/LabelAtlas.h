// The simplest text node: one quad per byte of its text, cut from a character-map image (a
// grid of equal cells in character-code order from a first character), laid out left to right
// on one line without kerning, breaks or alignment. It draws through AtlasNode, which owns the
// texture atlas, the cell size and the colour state; this class fills the quads.
#pragma once

#include <string>

#include "2d/AtlasNode.h"
#include "2d/LabelProtocol.h"

namespace gx {

class LabelAtlas : public AtlasNode, public LabelProtocol {
 public:
  // An empty label, to be initialised later.
  static LabelAtlas* create();
  // Cells of itemWidth x itemHeight points; null when the image cannot be used.
  static LabelAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                            int itemHeight, int startCharMap);
  // The grid from a character-map property list; null when it cannot be used.
  static LabelAtlas* create(const std::string& text, const std::string& fntFile);

  bool initWithString(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                      int startCharMap);
  bool initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                      int startCharMap);
  bool initWithString(const std::string& text, const std::string& fntFile);

  void setString(const std::string& label) override;
  const std::string& getString() const override { return _string; }

  void updateAtlasValues() override;
  std::string getDescription() const override;

 protected:
  LabelAtlas() = default;
  ~LabelAtlas() override = default;

  void updateColor() override;
  // The quads in use: the text's bytes, at most what the atlas holds.
  ssize_t quadsInUse() const;

  std::string _string;  // every byte is one character
  int _mapStartChar = 0;

 private:
  LabelAtlas(const LabelAtlas&) = delete;
  LabelAtlas& operator=(const LabelAtlas&) = delete;

  template <class Init>
  static LabelAtlas* createWith(Init init);
};

}  // namespace gx
