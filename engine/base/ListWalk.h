// A walk over a list that the code it calls may change: a node's children while their exit
// handlers run, a child search whose callback adds or removes children, a visit whose drawing
// callback takes nodes out of the tree. The code that changes a list tells its walks
// (`erased`, `inserted`, `emptied`), and each walk keeps its place: it reaches every element
// that was in the list when it began and is still there at its turn, once, in list order. An
// element taken out before its turn is not reached; one appended meanwhile is not reached
// either, unless the walk follows appends (a parent's enter walk does, so a child added then
// enters too). A list being walked is not reordered: its owner leaves the sort for later
// (`isWalked`) and does it once no walk of the list is left.
//
// A walk lives on the stack and nests in any order a callback makes; it allocates nothing and
// costs a few stores, so the frame's visit of every node uses it. Walks and the lists they
// walk belong to the main thread.
#pragma once

#include <vector>

#include <sys/types.h>

#include "base/Vector.h"

namespace gx {

class ListWalk {
 public:
  // Walks the `count` elements of `list` from the first.
  ListWalk(const void* list, ssize_t count, bool followsAppends = false)
      : _list(list), _end(count), _followsAppends(followsAppends), _outer(s_innermost) {
    s_innermost = this;
  }
  ~ListWalk() { s_innermost = _outer; }
  ListWalk(const ListWalk&) = delete;
  ListWalk& operator=(const ListWalk&) = delete;

  // The index of the next element to reach in the list, which holds `size` elements now, or
  // -1 once the walk is over.
  ssize_t nextIndex(ssize_t size) {
    // A walk that follows appends goes to the end; the others never past it (a change
    // nobody told would otherwise send them out of the list).
    if (_followsAppends || _end > size) _end = size;
    return _next < _end ? _next++ : -1;
  }
  // Leaves the element just reached for the next turn, to look at it before reaching it: called
  // right after nextIndex or next, before anything can change the list.
  void stepBack() { --_next; }
  // The next element of the walked list, or null once the walk is over.
  template <class T>
  T next(const Vector<T>& list) {
    const ssize_t index = nextIndex(list.size());
    return index < 0 ? nullptr : list.at(index);
  }
  template <class T>
  T next(const std::vector<T>& list) {
    const ssize_t index = nextIndex(static_cast<ssize_t>(list.size()));
    return index < 0 ? nullptr : list[static_cast<size_t>(index)];
  }

  // Takes the first `object` out of `list` and tells the list's walks; false when absent.
  template <class T, class Object>
  static bool eraseObject(Vector<T>& list, Object* object) {
    const ssize_t index = list.getIndex(object);
    if (index < 0) return false;
    list.erase(index);
    erased(&list, index);
    return true;
  }

  // What the code that changes a list tells the walks of it.
  static void erased(const void* list, ssize_t index);
  static void inserted(const void* list, ssize_t index);
  static void emptied(const void* list);
  // Whether a walk of the list is under way (its order must then stay as it is).
  static bool isWalked(const void* list);

 private:
  const void* _list;       // the list walked (compared, never read through)
  ssize_t _next = 0;       // the index of the next element to reach
  ssize_t _end;            // one past the last element to reach
  bool _followsAppends;    // elements appended during the walk are reached too
  ListWalk* _outer;        // the walk under way when this one began

  static ListWalk* s_innermost;  // the newest walk under way; the chain leads to the oldest
};

}  // namespace gx
