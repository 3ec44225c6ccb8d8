// What every node reader of the .csb road does: turn a node element of the editor's XML
// source into its options table, apply such a table to a node, and create the node. The
// options of a node arrive untyped (the container does not say their table), so each reader
// also verifies a table as its own before the loader lets it read one.
#pragma once

#include <flatbuffers/flatbuffers.h>

#include "base/ObjectFactory.h"

namespace tinyxml2 {
class XMLElement;
}

namespace gx {
class Node;
}

namespace studio {

class NodeReaderProtocol {
 public:
  NodeReaderProtocol() = default;
  virtual ~NodeReaderProtocol() = default;

  virtual flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) = 0;
  virtual void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) = 0;
  virtual gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) = 0;

  // Whether `options`, a table of the buffer the verifier covers, is a sound table of this
  // reader's options type (an absent table is: the reader takes its defaults).
  virtual bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier,
                                            const flatbuffers::Table* options) const = 0;
};

// The protocol's overrides, as every node reader declares them: one line in the class body
// keeps the readers' headers from repeating the four signatures.
#define GX_NODE_READER_PROTOCOL_OVERRIDES                                                               \
  flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(                                 \
      const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;        \
  void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) override;         \
  gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;                  \
  bool verifyOptionsWithFlatBuffers(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) \
      const override;

// The process-wide instance of a reader class, registered with the object factory under the
// class's name: getInstance creates it on first use and never frees it, createInstance is the
// factory's creator (the same instance). The class body declares the three with
// GX_READER_SINGLETON(Class), which leaves the body public; its source file defines them with
// GX_DEFINE_READER_SINGLETON(Class), whose static initialiser registers the reader.
#define GX_READER_SINGLETON(Class)        \
 public:                                  \
  static Class* getInstance();            \
  static gx::Ref* createInstance();       \
                                          \
 private:                                 \
  static gx::ObjectFactory::TInfo __Type; \
                                          \
 public:

#define GX_DEFINE_READER_SINGLETON(Class)                                 \
  gx::ObjectFactory::TInfo Class::__Type(#Class, &Class::createInstance); \
  Class* Class::getInstance() {                                           \
    static Class* instance = new Class();                                 \
    return instance;                                                      \
  }                                                                       \
  gx::Ref* Class::createInstance() {                                      \
    return getInstance();                                                 \
  }

// The verifier of one options table type, generated from the schema.
template <typename OptionsTable>
bool verifyOptionsTable(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
  return options == nullptr || reinterpret_cast<const OptionsTable*>(options)->Verify(verifier);
}

}  // namespace studio
