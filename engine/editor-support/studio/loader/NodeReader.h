// The common properties of every node of a .csb tree (name, tags, transform, visibility,
// colour, size, callbacks and a relative layout), held in one table, WidgetOptions. The
// reader owns both directions of that table: a node element of the editor's XML source into
// a WidgetOptions, and a WidgetOptions onto a node. It is also the reader of the class "Node",
// the root of every tree; the other node readers hand it the common part of their options.
#pragma once

#include <string>

#include "base/ObjectFactory.h"
#include "base/Ref.h"
#include "editor-support/studio/loader/NodeReaderProtocol.h"

namespace studio {

namespace csb {
struct WidgetOptions;
struct ResourceData;
}

class NodeReader : public gx::Ref, public NodeReaderProtocol {
 public:
  NodeReader() = default;
  ~NodeReader() override = default;

  // The process-wide reader, created on first use and never freed.
  static NodeReader* getInstance();
  // The factory's creator: the same instance.
  static gx::Ref* createInstance();

  GX_NODE_READER_PROTOCOL_OVERRIDES

  // The attributes of a node element's "FileData" elements (every one, in document order: the
  // last value of an attribute wins), as the readers that reference a file take them.
  struct FileDataAttributes {
    std::string path, type, plist;
  };
  static FileDataAttributes readFileData(const tinyxml2::XMLElement* objectData);

  // The WidgetOptions table of a node element. `withCallbacks` also reads "CallBackType" and
  // "CallBackName" and stores both texts, as the widget road does; the node road leaves them out.
  static flatbuffers::Offset<flatbuffers::Table> createWidgetOptions(const tinyxml2::XMLElement* objectData,
                                                                     flatbuffers::FlatBufferBuilder* builder,
                                                                     bool withCallbacks);

  // The ResourceData of a node element's "FileData" reference ("Path" and "Plist"), written
  // with type 0 whatever its "Type" says: the readers of one-file nodes take only files.
  static flatbuffers::Offset<csb::ResourceData> createFileResource(const tinyxml2::XMLElement* objectData,
                                                                   flatbuffers::FlatBufferBuilder& builder);

  // A plain node with the common properties of `nodeOptions` and a child label reading `text`:
  // what a reader builds in place of a node whose resource is missing or unusable, so the
  // tree keeps its shape and shows the problem.
  static gx::Node* createErrorNode(const flatbuffers::Table* nodeOptions, const std::string& text);

  // The layout component part of setPropsWithFlatBuffers.
  void setLayoutComponentPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions);

 private:
  static gx::ObjectFactory::TInfo __Type;
};

}  // namespace studio
