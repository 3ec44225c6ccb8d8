// The debug console: a line-oriented TCP server for inspecting and steering the running
// engine from a terminal: one command per line ("help", "scenegraph", "touch tap 10 20",
// "upload NAME BASE64"), a "> " prompt after each. The director owns one and it stays idle
// until `listenOnTCP`.
//
// The sockets live in the host's line server, on a thread of its own that never blocks on a
// client; this class parses each connection's lines and runs the commands. Commands that act
// on the engine run on the main thread; their replies come back through the console thread,
// so a reply never reaches a connection that was closed and whose descriptor was reused.
// Settings may change while the console listens: they are guarded, and the console thread
// reads them under the guard.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/ConsoleLog.h"
#include "base/Ref.h"
#include "host/TcpLineServer.h"

namespace gx {

class Console : public Ref {
 public:
  struct Command {
    std::string name;
    std::string help;
    // Called on the console thread with the client's socket and the argument text.
    std::function<void(int fd, const std::string& args)> callback;
  };

  // A touch that `touch tap` or `touch swipe` simulates, in window pixels.
  struct SimulatedTouch {
    enum class Phase { Began, Moved, Ended };
    Phase phase;
    intptr_t id;
    float x;
    float y;
  };

  // Runs a function on the main thread, later.
  using MainThreadRunner = std::function<void(std::function<void()>)>;

  // The address the console binds to unless told otherwise: this machine only.
  static constexpr const char* kDefaultBindAddress = "127.0.0.1";
  // The largest file `upload` accepts, unless changed with setUploadLimit.
  static constexpr size_t kDefaultUploadLimit = 16 * 1024 * 1024;
  // Replies a client has not taken beyond this drop the client.
  static constexpr size_t kMaxPendingOutput = host::TcpLineServer::kMaxPendingOutput;

  Console();
  ~Console() override;

  // Opens an IPv4 listening socket on `port` (0 picks a free one) at the bind address and
  // starts the console thread. False (and a message) when it cannot listen or already runs.
  bool listenOnTCP(int port);
  // Starts the console thread on a socket that already listens.
  bool listenOnFileDescriptor(int fd);
  // Stops the thread, closing every client and the listening socket; listening can start again.
  void stop();
  bool isRunning() const { return _server.isRunning(); }
  // The port the listening socket is bound to; 0 when not listening.
  int getListeningPort() const { return _server.getPort(); }

  // Numeric IPv4 address for the next listenOnTCP; empty means every interface.
  void setBindAddress(const std::string& address);

  // Adds a command or replaces the one of the same name (built-ins included). Thread-safe;
  // clients see it from their next line.
  void addCommand(const Command& command);

  // Queues the text for every client when debug messages are forwarded. Any thread.
  void log(const char* text);

  // Sends the text to the connection of this console that uses socket `fd`: at once from the
  // console thread (a command's answer), else queued for it; false, and nothing sent, when no
  // live connection of this console has that socket (scripts and commands name connections
  // by descriptor, which must never reach an unrelated file). Any thread.
  bool sendToConnection(int fd, const std::string& text);

  // The folder uploads land in (the writable path, unless a test points elsewhere).
  void setUploadFolder(const std::string& folder);
  std::string getUploadFolder() const;
  void setUploadLimit(size_t bytes) { _uploadLimit = bytes; }

  // How commands reach the main thread; tests install their own.
  void setMainThreadRunner(MainThreadRunner runner);

  // Where simulated touches go, on the main thread; the director's GL view unless set.
  using TouchHandler = std::function<void(const SimulatedTouch&)>;
  void setTouchHandler(TouchHandler handler);

  // The touches `touch tap x y` or `touch swipe x1 y1 x2 y2` stand for (the argument text
  // after "touch"), all with `id`; false for arguments that are not a tap or swipe with
  // numeric coordinates.
  static bool touchesForArguments(const std::string& args, intptr_t id, std::vector<SimulatedTouch>& touches);

  // Whether `name` may become a file in the upload folder: a plain file name, no separators,
  // no "." or "..", no control or reserved characters.
  static bool isValidUploadName(const std::string& name);

 private:
  using ConnectionId = host::TcpLineServer::ConnectionId;
  // What follows every answer, and the console's cue for the next line.
  static constexpr const char* kPrompt = "> ";
  // Splits at every space; two spaces in a row give an empty piece.
  static std::vector<std::string> splitAtSpaces(const std::string& text);
  struct Session;
  struct Outbox;

  // What the line server reports (console thread).
  void connected(ConnectionId connection);
  void received(ConnectionId connection, std::string_view bytes);
  void disconnected(ConnectionId connection);
  void idle();

  void consume(ConnectionId connection, Session& session, char byte);
  void consumeCommandByte(ConnectionId connection, Session& session, char byte);
  void consumeUploadByte(ConnectionId connection, Session& session, char byte);
  void processLine(ConnectionId connection, const std::string& line);
  void finishUpload(ConnectionId connection, Session& session);
  // Replies to the client on a socket (command handlers know their client by socket).
  void reply(int fd, const std::string& text);
  void replyFromMainThread(int fd, std::function<std::string()> produce);
  void deliverOutbox();
  void sendDebugMessages();
  void runOnMainThread(std::function<void()> function);
  std::string uploadFolder() const;
  void addBuiltInCommands();

  static void dispatchToGLView(const SimulatedTouch& touch);
  void commandAllocator(int fd, const std::string& args);
  void commandConfig(int fd, const std::string& args);
  void commandDirector(int fd, const std::string& args);
  void commandFps(int fd, const std::string& args);
  void commandProjection(int fd, const std::string& args);
  void commandResolution(int fd, const std::string& args);
  void commandSceneGraph(int fd, const std::string& args);
  void commandTexture(int fd, const std::string& args);
  void commandDebugMsg(int fd, const std::string& args);
  void commandExit(int fd, const std::string& args);
  void commandFileUtils(int fd, const std::string& args);
  void commandHelp(int fd, const std::string& args);
  void commandTouch(int fd, const std::string& args);
  void commandUpload(int fd, const std::string& args);
  void commandVersion(int fd, const std::string& args);

  host::TcpLineServer _server;  // the sockets and the console thread
  std::unordered_map<ConnectionId, std::unique_ptr<Session>>
      _sessions;                                          // parse state by client (console thread)
  std::mutex _commandsMutex;                              // guards _commands (addCommand from any thread)
  std::map<std::string, Command> _commands;               // the commands by name, in byte order
  std::atomic<bool> _sendDebugStrings{false};             // forward log lines to the clients
  std::mutex _debugStringsMutex;                          // guards _debugStrings
  std::vector<std::string> _debugStrings;                 // log lines waiting for the clients
  intptr_t _touchId = 0;                                  // id of the simulated touches (console thread)
  std::shared_ptr<Outbox> _outbox;                        // replies made on the main thread, by connection
  std::mutex _connectionsMutex;                           // guards _connections
  std::map<int, ConnectionId> _connections;               // socket -> connection, of each live client
  std::atomic<size_t> _uploadLimit{kDefaultUploadLimit};  // largest accepted upload, in bytes
  mutable std::mutex _settingsMutex;                      // guards the four settings below
  std::string _writablePath;                              // destination of uploads, ending in "/"
  std::string _bindAddress = kDefaultBindAddress;         // where listenOnTCP binds
  MainThreadRunner _mainThreadRunner;                     // empty: the main run loop
  TouchHandler _touchHandler;                             // receives simulated touches (main thread)
};

}  // namespace gx
