/*
 * Passes every typed visit on to visitObject by converting the pointer to Ref, which needs the
 * complete classes included here, since the header only declares their names.
 */
#include "base/DataVisitor.h"

#include "base/Array.h"
#include "base/BoxedValues.h"
#include "base/Dictionary.h"
#include "base/String.h"

namespace gx {

void DataVisitor::visit(const __Bool* value) {
  visitObject(value);
}
void DataVisitor::visit(const __Integer* value) {
  visitObject(value);
}
void DataVisitor::visit(const __Float* value) {
  visitObject(value);
}
void DataVisitor::visit(const __Double* value) {
  visitObject(value);
}
void DataVisitor::visit(const __String* value) {
  visitObject(value);
}
void DataVisitor::visit(const __Array* value) {
  visitObject(value);
}
void DataVisitor::visit(const __Dictionary* value) {
  visitObject(value);
}

}  // namespace gx
