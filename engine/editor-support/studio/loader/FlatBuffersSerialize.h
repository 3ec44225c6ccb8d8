// Converts one editor XML project document in memory into a buffer with exactly the .csb
// layout, which the ordinary .csb readers then consume: this is how a project runs straight
// from its XML source. Each node's own properties are converted by the node's reader; this
// class writes the document frame, the node tree, the project-node options and the animation
// with its timelines and key frames. Nothing is written to a file.
//
// Builders: every conversion makes its own builder and pushes it on a stack; the caller
// releases it with deleteFlatBufferBuilder once it has read the buffer. A conversion may start
// while an earlier buffer is still being read (an embedded project converts while the outer
// tree is built), and then releases only its own builder, so the outer buffer stays valid.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>

namespace tinyxml2 {
class XMLElement;
}

namespace studio {

namespace csb {
struct NodeTree;
struct ProjectNodeOptions;
struct NodeAction;
struct AnimationInfo;
struct TimeLine;
struct BoolFrame;
struct PointFrame;
struct ScaleFrame;
struct ColorFrame;
struct TextureFrame;
struct EventFrame;
struct IntFrame;
struct InnerActionFrame;
}  // namespace csb

class FlatBuffersSerialize {
 public:
  // The converter of the process, made on first use; it registers the node readers it calls.
  static FlatBuffersSerialize* getInstance();

  // The buffer of an XML project file, held by the returned builder (owned by the converter
  // until deleteFlatBufferBuilder); null when the file cannot be read or parsed, has no
  // content element, or nests deeper than the loader reads.
  flatbuffers::FlatBufferBuilder* createFlatBuffersWithXMLFileForSimulator(const std::string& xmlFileName);
  // Releases the builder of the latest conversion; earlier ones stay.
  void deleteFlatBufferBuilder();

  flatbuffers::Offset<csb::NodeTree> createNodeTreeForSimulator(const tinyxml2::XMLElement* objectData,
                                                                const std::string& classType);
  flatbuffers::Offset<csb::ProjectNodeOptions> createProjectNodeOptionsForSimulator(
      const tinyxml2::XMLElement* objectData);

  // Animation, timelines and key frames.
  flatbuffers::Offset<csb::NodeAction> createNodeAction(const tinyxml2::XMLElement* objectData);
  flatbuffers::Offset<csb::AnimationInfo> createAnimationInfo(const tinyxml2::XMLElement* objectData);
  flatbuffers::Offset<csb::TimeLine> createTimeLine(const tinyxml2::XMLElement* objectData);
  flatbuffers::Offset<csb::BoolFrame> createBoolFrame(const tinyxml2::XMLElement* objectData);
  flatbuffers::Offset<csb::PointFrame> createPointFrame(const tinyxml2::XMLElement* objectData);
  flatbuffers::Offset<csb::ScaleFrame> createScaleFrame(const tinyxml2::XMLElement* objectData);
  flatbuffers::Offset<csb::ColorFrame> createColorFrame(const tinyxml2::XMLElement* objectData);
  flatbuffers::Offset<csb::TextureFrame> createTextureFrame(const tinyxml2::XMLElement* objectData);
  flatbuffers::Offset<csb::EventFrame> createEventFrame(const tinyxml2::XMLElement* objectData);
  flatbuffers::Offset<csb::IntFrame> createIntFrame(const tinyxml2::XMLElement* objectData);
  flatbuffers::Offset<csb::InnerActionFrame> createInnerActionFrame(const tinyxml2::XMLElement* objectData);

  // The first editor's widget names, mapped to the current ones.
  std::string getGUIClassName(const std::string& name) const;
  // 0 for a file of its own ("Normal", "Default", and "MarkedSubImage" once the simulator
  // flag is set), 1 for a frame of a sprite sheet.
  int getResourceType(const std::string& key) const;

  // Set by the simulator roads and never cleared.
  bool isSimulator() const { return _isSimulator; }
  void setSimulator() { _isSimulator = true; }

  // The sprite sheets the current conversion's frames need, in the order they were met; the
  // readers append to it while a conversion runs, and each conversion starts with it empty.
  void addTexture(const std::string& plistFile) { _textures.push_back(plistFile); }
  const std::vector<std::string>& getTextures() const { return _textures; }

  // Node elements may nest this deep (the root is 1): the loader's verifier refuses deeper
  // trees, so the conversion stops there rather than build what nobody can read.
  static constexpr int kMaxNodeDepth = 48;

 private:
  FlatBuffersSerialize();
  flatbuffers::FlatBufferBuilder& builder() { return *_builders.back(); }
  // Whether an element can be converted now: it exists and a conversion holds a builder.
  bool converting(const tinyxml2::XMLElement* element) const { return element != nullptr && !_builders.empty(); }
  flatbuffers::Offset<flatbuffers::Table> createNodeOptions(const tinyxml2::XMLElement* objectData,
                                                           const std::string& className);

  std::vector<std::string> _textures;      // sheet names of the running conversion
  std::vector<std::string> _texturePngs;   // texture images of the root table; nothing fills it
  bool _isSimulator = false;
  // One builder per conversion whose buffer is still being read; the latest is the current one.
  std::vector<std::unique_ptr<flatbuffers::FlatBufferBuilder>> _builders;
  std::string _csdVersion;                 // "Version" of the document's "PropertyGroup"
  int _nodeDepth = 0;                      // node elements open in the running conversion
  bool _tooDeep = false;                   // the running conversion met a node past kMaxNodeDepth
};

}  // namespace studio
