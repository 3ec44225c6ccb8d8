// The tile-map reader wants to be told, in document order, where each element starts (with
// its attributes), where it ends and what text stands between: a SAX-style stream. tinyxml2
// builds a whole document instead, so SAXParser parses the text into a document and walks
// it with a visitor, turning every element and text node into one call on its delegator.
#pragma once

#include <string>

namespace gx {

// The receiver of the events of a parse. `ctx` is the SAXParser that produces the event.
class SAXDelegator {
 public:
  virtual ~SAXDelegator() = default;
  // `atts` holds each attribute's name then its value, ended by a null pointer; it and the
  // strings it points to live only during the call.
  virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
  virtual void endElement(void* ctx, const char* name) = 0;
  virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

class SAXParser {
 public:
  SAXParser() = default;

  // The encoding is always UTF-8 here; kept for the callers' sake. Always true.
  bool init(const char* encoding);
  void setDelegator(SAXDelegator* delegator) { _delegator = delegator; }
  SAXDelegator* getDelegator() const { return _delegator; }

  // Parses `size` bytes of XML (no terminating zero needed) and delivers every event.
  // Malformed XML delivers nothing and gives false (logged): a reader must never build
  // its result from half a document.
  bool parse(const char* xmlData, size_t dataLength);
  // Reads the file whole and parses it; false (logged) when it is missing or empty.
  bool parse(const std::string& filename);

 private:
  SAXDelegator* _delegator = nullptr;  // not owned; receives the events of the next parse
};

}  // namespace gx
