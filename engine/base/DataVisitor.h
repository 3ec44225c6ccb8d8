// DataVisitor walks the boxed values and deprecated collections: each of them hands itself
// to the visitor's operation for its own type (`acceptVisitor`). Every typed operation falls
// back to `visitObject`, so a visitor overrides only the types it cares about.
#pragma once

namespace gx {

class Ref;
class __Bool;
class __Integer;
class __Float;
class __Double;
class __String;
class __Array;
class __Dictionary;

class DataVisitor {
 public:
  virtual ~DataVisitor() = default;

  // Any object without an operation of its own.
  virtual void visitObject(const Ref* object) = 0;

  virtual void visit(const __Bool* value);
  virtual void visit(const __Integer* value);
  virtual void visit(const __Float* value);
  virtual void visit(const __Double* value);
  virtual void visit(const __String* value);
  virtual void visit(const __Array* value);
  virtual void visit(const __Dictionary* value);
};

}  // namespace gx
