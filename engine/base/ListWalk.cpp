/*
 * Follows the chain of walks from the innermost outward and shifts the positions of those whose
 * list address matches the changed list.
 */
#include "base/ListWalk.h"

namespace gx {

ListWalk* ListWalk::s_innermost = nullptr;

void ListWalk::erased(const void* list, ssize_t index) {
  for (ListWalk* walk = s_innermost; walk != nullptr; walk = walk->_outer) {
    if (walk->_list != list) continue;
    // With `_next` 2 and `_end` 5, erasing index 1 gives 1 and 4; erasing index 3 gives 2 and 4.
    if (index < walk->_next) --walk->_next;
    if (index < walk->_end) --walk->_end;
  }
}

void ListWalk::inserted(const void* list, ssize_t index) {
  for (ListWalk* walk = s_innermost; walk != nullptr; walk = walk->_outer) {
    if (walk->_list != list) continue;
    // An insertion exactly at `_next` does not move it, so the new element is reached next.
    if (index < walk->_next) ++walk->_next;
    // Inserted among the elements still ahead: it is reached with them.
    if (index < walk->_end) ++walk->_end;
  }
}

void ListWalk::emptied(const void* list) {
  for (ListWalk* walk = s_innermost; walk != nullptr; walk = walk->_outer) {
    if (walk->_list != list) continue;
    walk->_next = 0;
    walk->_end = 0;
  }
}

bool ListWalk::isWalked(const void* list) {
  for (const ListWalk* walk = s_innermost; walk != nullptr; walk = walk->_outer) {
    if (walk->_list == list) return true;
  }
  return false;
}

}  // namespace gx
