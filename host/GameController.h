// Game-controller connection notices, standing in for the platform's: observers hear when a
// controller connects or disconnects. Controllers come only from code here (tests, or the
// shell), which announces them with `connect` and `disconnect`.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace host {

// A connected controller as the notices name it.
struct GameController {
  int id = 0;              // stable for the connection
  std::string vendorName;  // what the controller calls itself
};

class GameControllerCenter {
 public:
  using Observer = std::function<void(const GameController&)>;
  using ObserverId = uint64_t;

  static GameControllerCenter& shared();

  // Main thread. Both callbacks are kept until `removeObserver`.
  ObserverId addObserver(Observer onConnect, Observer onDisconnect);
  void removeObserver(ObserverId id);

  // Announce a controller; each observer hears it at once (main thread).
  void connect(const GameController& controller);
  void disconnect(const GameController& controller);

 private:
  struct Entry {
    Observer onConnect;
    Observer onDisconnect;
  };
  void notify(const GameController& controller, bool connected);

  std::map<ObserverId, Entry> observers_;  // by id, in registration order
  ObserverId nextId_ = 1;
};

}  // namespace host
