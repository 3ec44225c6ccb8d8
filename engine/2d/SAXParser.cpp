/*
 * Delivers XML as a stream of start, text and end calls by building the whole tinyxml2 document
 * first and then walking it. The file overload reads the bytes and hands them to the memory
 * overload, which sends its visitor through the tree once parsing has succeeded. The delegator is
 * fetched again for every event, so it must stay set and alive until parse returns.
 */
#include "2d/SAXParser.h"

#include <cstring>
#include <vector>

#include <tinyxml2.h>

#include "base/Console.h"
#include "base/Data.h"
#include "platform/FileUtils.h"

namespace gx {

namespace {

// Turns each visited node into one delegator call. Lives on the stack for one parse.
class XmlSaxHander : public tinyxml2::XMLVisitor {
 public:
  explicit XmlSaxHander(SAXParser* parser) : _parser(parser) {}

  bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* attribute) override {
    _attributes.clear();
    for (; attribute != nullptr; attribute = attribute->Next()) {
      _attributes.push_back(attribute->Name());
      _attributes.push_back(attribute->Value());
    }
    // The null is added even without attributes, so the array is valid in that case too; x="1"
    // gives "x", "1", null.
    _attributes.push_back(nullptr);
    _parser->getDelegator()->startElement(_parser, element.Value(), _attributes.data());
    return true;
  }

  bool VisitExit(const tinyxml2::XMLElement& element) override {
    _parser->getDelegator()->endElement(_parser, element.Value());
    return true;
  }

  bool Visit(const tinyxml2::XMLText& text) override {
    const char* characters = text.Value();
    _parser->getDelegator()->textHandler(_parser, characters, static_cast<int>(std::strlen(characters)));
    return true;
  }

 private:
  SAXParser* _parser;                    // whose delegator receives the events
  std::vector<const char*> _attributes;  // reused for every element
};

}  // namespace

bool SAXParser::init(const char* /*encoding*/) {
  return true;
}

bool SAXParser::parse(const char* xmlData, size_t dataLength) {
  if (_delegator == nullptr || xmlData == nullptr) return false;
  // The first argument has entities decoded, so &amp; arrives as a plain ampersand; the second
  // keeps runs of spaces inside a text.
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  if (document.Parse(xmlData, dataLength) != tinyxml2::XML_SUCCESS) {
    log("SAXParser: malformed XML at line %d: %s", document.ErrorLineNum(), document.ErrorName());
    return false;
  }
  XmlSaxHander handler(this);
  return document.Accept(&handler);
}

bool SAXParser::parse(const std::string& filename) {
  Data data = FileUtils::getInstance()->getDataFromFile(filename);
  if (data.isNull() || data.getSize() == 0) {
    log("SAXParser: cannot read \"%s\"", filename.c_str());
    return false;
  }
  return parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

}  // namespace gx
