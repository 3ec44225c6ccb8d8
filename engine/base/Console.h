// Engine logging and the debug console.
//
// gx::log formats into a 16 KB buffer and writes the line through the host's log sink
// (standard output unless a test captures it); when a console client asked for debug
// messages, the line is forwarded to the console's clients too.
//
// gx::Console is a line-oriented TCP server for inspecting and steering the running engine
// from a terminal: one command per line ("help", "scenegraph", "touch tap 10 20", "upload
// NAME BASE64"), a "> " prompt after each. The director owns one and it stays idle until
// `listenOnTCP`. Its network loop runs on a thread of its own and never blocks on a client:
// sockets are non-blocking, each client's partial line waits in its own buffer, and replies
// wait in a per-client output buffer until the socket takes them. Commands that act on the
// engine run on the main thread; their replies come back through the console thread, so a
// reply never reaches a descriptor that was closed and reused meanwhile.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Ref.h"

#if defined(__GNUC__)
#define GX_FORMAT_PRINTF(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))
#else
#define GX_FORMAT_PRINTF(formatIndex, firstArg)
#endif

namespace gx {

// The largest formatted log line; longer text is cut.
constexpr int MAX_LOG_LENGTH = 16 * 1024;

// Logs one line from any thread: standard output (through the host's sink), then every
// console whose clients asked for debug messages.
void log(const char* format, ...) GX_FORMAT_PRINTF(1, 2);

// Formats and sends the text to a socket (no terminating zero). Text beyond 16385 bytes is cut.
void mydprintf(int sock, const char* format, ...) GX_FORMAT_PRINTF(2, 3);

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
  static constexpr size_t kMaxPendingOutput = 4 * 1024 * 1024;

  Console();
  ~Console() override;

  // Opens an IPv4 listening socket on `port` (0 picks a free one) at the bind address and
  // starts the console thread. False (and a message) when it cannot listen or already runs.
  bool listenOnTCP(int port);
  // Starts the console thread on a socket that already listens.
  bool listenOnFileDescriptor(int fd);
  // Stops the thread, closing every client and the listening socket; listening can start again.
  void stop();
  bool isRunning() const { return _running; }
  // The port the listening socket is bound to; 0 when not listening.
  int getListeningPort() const { return _listeningPort; }

  // Numeric IPv4 address for the next listenOnTCP; empty means every interface.
  void setBindAddress(const std::string& address);

  // Adds a command or replaces the one of the same name (built-ins included). Thread-safe;
  // clients see it from their next line.
  void addCommand(const Command& command);

  // Queues the text for every client when debug messages are forwarded. Any thread.
  void log(const char* text);

  // Queues the text for the connection of this console that uses socket `fd`; false, and
  // nothing sent, when no live connection of this console has that socket (scripts name
  // connections by descriptor, which must never reach an unrelated file). Any thread.
  bool sendToConnection(int fd, const std::string& text);

  // The folder uploads land in (the writable path, unless a test points elsewhere).
  void setUploadFolder(const std::string& folder);
  const std::string& getUploadFolder() const { return _writablePath; }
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
  struct Client;
  struct Outbox;

  void loop();
  void acceptClient();
  bool readClient(Client& client);
  void consume(Client& client, char byte);
  void processLine(Client& client, const std::string& line);
  void finishUpload(Client& client);
  bool flush(Client& client);
  void reply(Client& client, const std::string& text);
  void replyFromMainThread(int fd, std::function<std::string()> produce);
  void deliverOutbox();
  void sendDebugMessages();
  void closeAll();
  void closeClient(const Client& client);
  Client* clientFor(int fd);
  void runOnMainThread(std::function<void()> function);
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

  int _listenfd = -1;                              // listening socket; -1 when idle
  int _listeningPort = 0;                          // its port; 0 when idle
  std::vector<std::unique_ptr<Client>> _clients;   // connected clients, in order of arrival (console thread)
  std::thread _thread;                             // the console thread
  std::atomic<bool> _running{false};               // true while the console thread runs
  std::atomic<bool> _endThread{false};             // set by stop and the destructor
  std::string _writablePath;                       // destination of uploads
  std::mutex _commandsMutex;                       // guards _commands (addCommand from any thread)
  std::map<std::string, Command> _commands;        // the commands by name, in byte order
  std::atomic<bool> _sendDebugStrings{false};      // forward log lines to the clients
  std::mutex _debugStringsMutex;                   // guards _debugStrings
  std::vector<std::string> _debugStrings;          // log lines waiting for the clients
  intptr_t _touchId = 0;                           // id of the simulated touches
  std::string _bindAddress = kDefaultBindAddress;  // where listenOnTCP binds
  size_t _uploadLimit = kDefaultUploadLimit;       // largest accepted upload, in bytes
  uint64_t _nextClientSerial = 1;                  // connection numbers, never reused
  std::shared_ptr<Outbox> _outbox;                 // replies made on the main thread, by connection
  std::mutex _connectionsMutex;                    // guards _connections
  std::map<int, uint64_t> _connections;            // socket -> connection number of each live client
  MainThreadRunner _mainThreadRunner;              // empty: the main run loop
  TouchHandler _touchHandler;                      // receives simulated touches (main thread)
};

}  // namespace gx
