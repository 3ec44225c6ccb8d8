/*
 * Serves a text console to TCP clients. The line server hands each connection's bytes to a small
 * state machine, which turns them into command lines or file uploads; a command line is looked up
 * in the command table and its callback runs on the console thread. Work that needs the main
 * thread is posted there, and its text returns through an outbox that the console thread empties
 * when idle, along with log lines collected for forwarding. Settings, commands, the descriptor
 * map, log lines and the outbox each have a mutex, which is released before callbacks run or
 * queued text is sent.
 */
#include "base/Console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include "base/Configuration.h"
#include "base/ConsoleUpload.h"
#include "base/Utils.h"
#include "host/AtomicFile.h"
#include "host/RunLoop.h"
#include "platform/FileUtils.h"

namespace gx {
namespace {

constexpr size_t kMaxLine = 511;           // bytes of one command line
constexpr size_t kMaxPendingDebug = 4096;  // log lines kept for slow clients; older ones go
// Also bounds the work of a swipe: from -16384 to 16384 is 32768 pixels, so one command makes at
// most 32767 moves.
constexpr float kMaxTouchCoordinate = 16384;

std::string trim(const std::string& text) {
  constexpr const char* kWhite = " \t\r\n\v\f";
  const size_t begin = text.find_first_not_of(kWhite);
  // All-white or empty text has to leave here, because substr with npos as its start would throw.
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(kWhite) - begin + 1);
}

std::string format(const char* fmt, ...) GX_FORMAT_PRINTF(1, 2);
std::string format(const char* fmt, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, fmt);
  int length = std::vsnprintf(buffer, sizeof(buffer), fmt, args);
  va_end(args);
  if (length < 0) return {};
  // vsnprintf reports the length the full text would have had, not what it stored, so longer
  // results are cut to the 1023 characters that fit beside the terminator.
  return std::string(buffer, std::min(static_cast<size_t>(length), sizeof(buffer) - 1));
}

// A coordinate is one whole number in the piece: no white space before, nothing after.
bool readCoordinate(const std::string& piece, float& value) {
  // strtof skips leading white space without complaint, so it is refused here; an empty piece is
  // refused too.
  if (piece.empty() || std::isspace(static_cast<unsigned char>(piece[0]))) return false;
  char* end = nullptr;
  // Used only to find where the number ends; the value itself comes from utils::atof below. A zero
  // byte inside the piece also fails the end test, since strtof stops there.
  std::strtof(piece.c_str(), &end);
  if (end != piece.c_str() + piece.size()) return false;
  value = static_cast<float>(utils::atof(piece.c_str()));
  // The syntax test lets words such as "inf" and "nan" through, so the value must also prove
  // finite and within range in both directions.
  return std::isfinite(value) && std::fabs(value) <= kMaxTouchCoordinate;
}

}  // namespace

// One client's place in its byte stream.
struct Console::Session {
  // What the next byte belongs to.
  enum class Mode {
    Command,     // a command line
    UploadName,  // the file name after "upload "
    UploadData,  // base64 groups up to the end of the line
    Discard,     // the rest of a line already answered
  };

  Mode mode = Mode::Command;
  std::string line;  // the command line read so far
  // Reset by begin() each time a line starts with "upload ", so one session can upload many files
  // in turn.
  ConsoleUpload upload;
};

// Shared ownership matters: a function waiting on the main thread holds its own reference, so it
// can still store its text after the console is destroyed.
struct Console::Outbox {
  std::mutex mutex;
  std::vector<std::pair<uint64_t, std::string>> replies;  // (connection, text), in order
};

// ---------------------------------------------------------------------------
// Life cycle and settings
// ---------------------------------------------------------------------------

Console::Console() : _outbox(std::make_shared<Outbox>()) {
  setUploadFolder(FileUtils::getInstance()->getWritablePath());
  addBuiltInCommands();
  // Registered last, so that the folder and the command table are in place before log lines can
  // arrive.
  addLogConsole(this);
}

Console::~Console() {
  // Leaves the log before the server stops and the members go, so that later log lines no longer
  // reach this object.
  removeLogConsole(this);
  stop();
}

// Read only when listenOnTCP starts; a listener that is already open keeps its address.
void Console::setBindAddress(const std::string& address) {
  std::lock_guard<std::mutex> lock(_settingsMutex);
  _bindAddress = address;
}

void Console::setUploadFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(_settingsMutex);
  _writablePath = folder;
  // Upload names are appended directly, so "/a/b" is stored as "/a/b/". An empty folder stays
  // empty, since a lone slash would mean the file system root.
  if (!_writablePath.empty() && _writablePath.back() != '/') _writablePath += '/';
}

std::string Console::getUploadFolder() const {
  return uploadFolder();
}

// Returns a copy made under the lock, because the console thread reads the folder while another
// thread may be setting it.
std::string Console::uploadFolder() const {
  std::lock_guard<std::mutex> lock(_settingsMutex);
  return _writablePath;
}

void Console::setMainThreadRunner(MainThreadRunner runner) {
  std::lock_guard<std::mutex> lock(_settingsMutex);
  _mainThreadRunner = std::move(runner);
}

void Console::setTouchHandler(TouchHandler handler) {
  std::lock_guard<std::mutex> lock(_settingsMutex);
  _touchHandler = std::move(handler);
}

void Console::addCommand(const Command& command) {
  std::lock_guard<std::mutex> lock(_commandsMutex);
  // A command with the same name is replaced, built-in ones included. Names are matched against
  // the text before the first space, so a name containing a space can never be called.
  _commands[command.name] = command;
}

// Gives false when no client is connected on the descriptor. True means the text was passed on or
// queued, not that the client received it.
bool Console::sendToConnection(int fd, const std::string& text) {
  ConnectionId connection = 0;
  {
    // The lock covers only the lookup; it is released before the send and before the outbox is
    // locked, so the two mutexes are never held together here.
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    auto found = _connections.find(fd);
    if (found == _connections.end()) return false;
    connection = found->second;
  }
  // A command answering its own client goes out at once, before the prompt that follows it;
  // other threads leave the text for the console thread.
  if (_server.onServerThread()) {
    _server.send(connection, text);
    return true;
  }
  std::lock_guard<std::mutex> lock(_outbox->mutex);
  _outbox->replies.emplace_back(connection, text);
  return true;
}

void Console::log(const char* text) {
  if (!_sendDebugStrings) return;
  std::lock_guard<std::mutex> lock(_debugStringsMutex);
  // When the list is full the oldest line goes, so a client sees the latest 4096 lines. Nothing is
  // sent from here; idle does that on the console thread.
  if (_debugStrings.size() >= kMaxPendingDebug) _debugStrings.erase(_debugStrings.begin());
  _debugStrings.emplace_back(text);
}

// Runs of spaces produce empty pieces: "tap 1  2" gives "tap", "1", "" and "2". Empty text gives
// one empty piece, so callers may read the first piece without checking.
std::vector<std::string> Console::splitAtSpaces(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t space = text.find(' ', start);
    // When no space is left, npos - start is at least the remaining length and substr takes
    // everything to the end.
    pieces.push_back(text.substr(start, space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return pieces;
}

bool Console::isValidUploadName(const std::string& name) {
  return ConsoleUpload::isValidName(name);
}

// ---------------------------------------------------------------------------
// Listening
// ---------------------------------------------------------------------------

bool Console::listenOnTCP(int port) {
  std::string bindAddress;
  {
    std::lock_guard<std::mutex> lock(_settingsMutex);
    bindAddress = _bindAddress;
  }
  // A bind address that is not numeric IPv4 must not fall back to every interface.
  if (!bindAddress.empty() && !host::TcpLineServer::isNumericIPv4(bindAddress)) {
    gx::log("Console: the bind address \"%s\" is not a numeric IPv4 address; not listening",
            bindAddress.c_str());
    return false;
  }
  std::string boundAddress;
  const int listenfd = host::TcpLineServer::openListener(bindAddress, port, boundAddress);
  if (listenfd < 0) return false;
  if (!boundAddress.empty()) {
    gx::log("Console: listening on  %s : %d", boundAddress.c_str(), host::TcpLineServer::portOf(listenfd));
  }
  // A running server makes the call return before it uses the descriptor, so the socket opened
  // above is closed here.
  if (!listenOnFileDescriptor(listenfd)) {
    ::close(listenfd);
    return false;
  }
  return true;
}

bool Console::listenOnFileDescriptor(int fd) {
  if (_server.isRunning()) {
    gx::log("Console already started. 'stop' it before calling 'listen' again");
    return false;
  }
  // The handlers that capture this call back into the console, which is why the destructor stops
  // the server before the members are destroyed.
  host::TcpLineServer::Handlers handlers;
  handlers.connected = [this](ConnectionId connection) { this->connected(connection); };
  handlers.received = [this](ConnectionId connection, std::string_view bytes) {
    this->received(connection, bytes);
  };
  handlers.disconnected = [this](ConnectionId connection) { this->disconnected(connection); };
  handlers.idle = [this] { this->idle(); };
  // A failed wait is the engine's news, not only the clients': the engine log reaches
  // standard output, and the clients too when they asked for debug messages.
  handlers.failed = [](const char* what) {
    const std::string_view text(what);
    // Trailing newlines are cut off by the printed length. For text made only of newlines,
    // find_last_not_of gives npos, and npos + 1 wraps to 0, which prints nothing.
    gx::log("Console: %.*s", static_cast<int>(text.find_last_not_of('\n') + 1), what);
  };
  return _server.start(fd, std::move(handlers));
}

void Console::stop() {
  _server.stop();
  std::lock_guard<std::mutex> lock(_outbox->mutex);
  // Cleared after the server has stopped, so that waiting replies to its connections are not kept
  // for the next listen.
  _outbox->replies.clear();
}

// ---------------------------------------------------------------------------
// Clients (console thread)
// ---------------------------------------------------------------------------

void Console::connected(ConnectionId connection) {
  _sessions[connection] = std::make_unique<Session>();
  {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    // Lets sendToConnection, which may run on another thread, turn a descriptor into a connection
    // number; hence the lock, which the sessions, used only in the server's callbacks, do without.
    _connections[_server.descriptorOf(connection)] = connection;
  }
  _server.send(connection, kPrompt);
}

void Console::received(ConnectionId connection, std::string_view bytes) {
  auto found = _sessions.find(connection);
  if (found == _sessions.end()) return;
  Session& session = *found->second;
  for (char byte : bytes) {
    // Checked before every byte, because a command such as exit can close the connection in the
    // middle of a chunk; the bytes after it are then not run as commands.
    if (!_server.isOpen(connection)) return;
    consume(connection, session, byte);
  }
}

void Console::disconnected(ConnectionId connection) {
  _sessions.erase(connection);
  std::lock_guard<std::mutex> lock(_connectionsMutex);
  for (auto it = _connections.begin(); it != _connections.end(); ++it) {
    // Matched by connection number rather than descriptor: if the descriptor already belongs to a
    // newer connection, that entry stays.
    if (it->second == connection) {
      _connections.erase(it);
      break;
    }
  }
}

void Console::idle() {
  deliverOutbox();
  sendDebugMessages();
}

void Console::consume(ConnectionId connection, Session& session, char byte) {
  switch (session.mode) {
    case Session::Mode::Command:
      consumeCommandByte(connection, session, byte);
      break;
    case Session::Mode::UploadName:
    case Session::Mode::UploadData:
      consumeUploadByte(connection, session, byte);
      break;
    case Session::Mode::Discard:
      // No prompt is sent at the end of the line, because whoever switched to this mode has
      // already sent one.
      if (byte == '\n') session.mode = Session::Mode::Command;
      break;
  }
}

void Console::consumeCommandByte(ConnectionId connection, Session& session, char byte) {
  session.line.push_back(byte);
  // The decision falls on the seventh byte, so upload data is never collected in the command line
  // and is not held to its length limit. Any other byte after "upload" is refused, so "uploads" at
  // the start of a line never reaches the command table.
  if (session.line.size() == 7 && session.line.compare(0, 6, "upload") == 0) {
    session.line.clear();
    if (byte == ' ') {
      session.mode = Session::Mode::UploadName;
      session.upload.begin();
    } else {
      _server.send(connection, "upload: invalid args! Type 'help' for options\n");
      _server.send(connection, kPrompt);
      // For a bare "upload" the seventh byte is the newline itself: the line is over, and
      // discarding would swallow the next one.
      if (byte != '\n') session.mode = Session::Mode::Discard;
    }
  } else if (byte == '\n') {
    session.line.pop_back();
    std::string line;
    // The session's line is emptied before the command runs, so the next byte starts a fresh line.
    // A carriage return before the newline is still there and is trimmed by processLine.
    line.swap(session.line);
    processLine(connection, line);
  } else if (session.line.size() >= kMaxLine) {
    // An overlong line is served as far as it goes; the rest of it is dropped.
    std::string line;
    // Reached when the 511th byte is not a newline; 510 characters and their newline still take
    // the branch above.
    line.swap(session.line);
    processLine(connection, line);
    if (session.mode == Session::Mode::Command) session.mode = Session::Mode::Discard;
  }
}

void Console::consumeUploadByte(ConnectionId connection, Session& session, char byte) {
  using Step = ConsoleUpload::Step;
  const Step step = session.mode == Session::Mode::UploadName ? session.upload.feedName(byte)
                                                              : session.upload.feedData(byte, _uploadLimit);
  switch (step) {
    case Step::MORE:
      break;
    case Step::NAME_DONE:
      session.mode = Session::Mode::UploadData;
      break;
    case Step::INVALID_NAME:
      _server.send(connection, "upload: invalid file name!\n");
      _server.send(connection, kPrompt);
      // If the newline itself ended the name, the line is finished. Otherwise the data still to
      // come must be skipped, or it would be read as commands.
      session.mode = byte == '\n' ? Session::Mode::Command : Session::Mode::Discard;
      break;
    case Step::TOO_LARGE:
      _server.send(connection, "upload: file too large!\n");
      _server.send(connection, kPrompt);
      session.mode = Session::Mode::Discard;
      break;
    case Step::LINE_DONE:
      // The file is written only here, once the whole line has arrived; a line refused earlier
      // never gets this far.
      finishUpload(connection, session);
      session.mode = Session::Mode::Command;
      break;
  }
}

void Console::processLine(ConnectionId connection, const std::string& line) {
  if (trim(line).empty()) {
    _server.send(connection, kPrompt);
    return;
  }
  const std::vector<std::string> pieces = splitAtSpaces(line);
  // A leading tab is trimmed off the name, but a leading space makes the first piece empty, so "
  // help" is answered as an unknown command.
  const std::string name = trim(pieces[0]);
  std::string args;
  for (size_t i = 1; i < pieces.size(); ++i) {
    // Pieces are trimmed one by one and joined again with single spaces. An empty piece still adds
    // its space, so "tap  1" keeps both spaces while stray tabs and carriage returns at the edges
    // of pieces disappear.
    if (i > 1) args += ' ';
    args += trim(pieces[i]);
  }
  Command command;
  {
    std::lock_guard<std::mutex> lock(_commandsMutex);
    auto found = _commands.find(name);
    // Copied so that the callback runs without the lock: commandHelp locks the same mutex, and a
    // callback that adds a command would do so too. If nothing is found, the name stays empty and
    // the test below catches it.
    if (found != _commands.end()) command = found->second;
  }
  if (command.name.empty() || !command.callback) {
    _server.send(connection, "Unknown command. Type 'help' for options\n");
    _server.send(connection, kPrompt);
    return;
  }
  command.callback(_server.descriptorOf(connection), args);
  // The exit command leaves no connection to prompt. Commands answered from the main thread get
  // this prompt at once, before their text, and therefore end that text with a prompt of their
  // own.
  if (_server.isOpen(connection)) _server.send(connection, kPrompt);
}

void Console::finishUpload(ConnectionId connection, Session& session) {
  if (!session.upload.write(uploadFolder())) _server.send(connection, "can't create file!\n");
  _server.send(connection, kPrompt);
}

// For commands that answer at once on the console thread; text made on the main thread goes
// through replyFromMainThread instead.
void Console::reply(int fd, const std::string& text) {
  _server.send(_server.connectionOn(fd), text);
}

// Runs `produce` on the main thread; its text travels back to the console thread with the
// connection's number, so it never reaches a later connection that got the same descriptor.
void Console::replyFromMainThread(int fd, std::function<std::string()> produce) {
  const ConnectionId connection = _server.connectionOn(fd);
  if (connection == 0) return;
  // The function captures this copy and not the console, which may be gone by the time the main
  // thread runs it.
  std::shared_ptr<Outbox> outbox = _outbox;
  runOnMainThread([outbox, connection, produce = std::move(produce)] {
    // The text is made before the lock is taken, so a long report does not hold up the console
    // thread.
    std::string text = produce();
    std::lock_guard<std::mutex> lock(outbox->mutex);
    outbox->replies.emplace_back(connection, std::move(text));
  });
}

void Console::deliverOutbox() {
  std::vector<std::pair<uint64_t, std::string>> replies;
  {
    std::lock_guard<std::mutex> lock(_outbox->mutex);
    // Swapping keeps the lock short: sending happens outside it, and a reply added meanwhile waits
    // for the next idle call.
    replies.swap(_outbox->replies);
  }
  for (auto& [connection, text] : replies) _server.send(connection, text);
}

void Console::sendDebugMessages() {
  std::vector<std::string> messages;
  {
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    // Taken out before sending, so threads that log are not blocked by slow clients.
    messages.swap(_debugStrings);
  }
  for (const std::string& message : messages) _server.sendToAll(message);
}

void Console::runOnMainThread(std::function<void()> function) {
  MainThreadRunner runner;
  {
    std::lock_guard<std::mutex> lock(_settingsMutex);
    // Copied so the runner is called without the settings lock and may itself change the settings.
    // With no runner set, the function goes to the run loop's frame queue.
    runner = _mainThreadRunner;
  }
  if (runner) {
    runner(std::move(function));
  } else {
    host::RunLoop::main().postToFrame(std::move(function));
  }
}

// ---------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------

void Console::addBuiltInCommands() {
  using namespace std::placeholders;
  const Command commands[] = {
      {"allocator", "Display allocator diagnostics for all allocators",
       std::bind(&Console::commandAllocator, this, _1, _2)},
      {"config", "Print the Configuration object", std::bind(&Console::commandConfig, this, _1, _2)},
      {"debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
       std::bind(&Console::commandDebugMsg, this, _1, _2)},
      {"director", "director commands, type -h or [director help] to list supported directives",
       std::bind(&Console::commandDirector, this, _1, _2)},
      {"exit", "Close connection to the console", std::bind(&Console::commandExit, this, _1, _2)},
      {"fileutils", "Flush or print the FileUtils info. Args: [flush | ] ",
       std::bind(&Console::commandFileUtils, this, _1, _2)},
      {"fps", "Turn on / off the FPS. Args: [on | off] ", std::bind(&Console::commandFps, this, _1, _2)},
      {"help", "Print this message", std::bind(&Console::commandHelp, this, _1, _2)},
      {"projection", "Change or print the current projection. Args: [2d | 3d]",
       std::bind(&Console::commandProjection, this, _1, _2)},
      {"resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]",
       std::bind(&Console::commandResolution, this, _1, _2)},
      {"scenegraph", "Print the scene graph", std::bind(&Console::commandSceneGraph, this, _1, _2)},
      {"texture", "Flush or print the TextureCache info. Args: [flush | ] ",
       std::bind(&Console::commandTexture, this, _1, _2)},
      {"touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
       std::bind(&Console::commandTouch, this, _1, _2)},
      {"upload", "upload file. Args: [filename base64_encoded_data]",
       std::bind(&Console::commandUpload, this, _1, _2)},
      {"version", "print version string ", std::bind(&Console::commandVersion, this, _1, _2)},
  };
  // No lock is taken, since the constructor calls this before the server can be started.
  for (const Command& command : commands) _commands[command.name] = command;
}

void Console::commandAllocator(int fd, const std::string&) {
  reply(fd,
        "allocator diagnostics not available. CC_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in ccConfig");
}

void Console::commandDebugMsg(int fd, const std::string& args) {
  if (args == "on" || args == "off") {
    // Turning it off stops new lines from being collected; those already waiting are still sent at
    // the next idle call.
    _sendDebugStrings = args == "on";
    return;
  }
  reply(fd, format("Debug message is: %s\n", _sendDebugStrings ? "on" : "off"));
}

void Console::commandExit(int fd, const std::string&) {
  _server.close(_server.connectionOn(fd));
}

void Console::commandFileUtils(int fd, const std::string& args) {
  if (args == "flush") {
    // Only posted: the client gets its prompt without waiting for the flush and no confirmation
    // afterwards.
    runOnMainThread([] { FileUtils::getInstance()->purgeCachedEntries(); });
    return;
  }
  if (!args.empty()) {
    reply(fd, format("Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str()));
    return;
  }
  replyFromMainThread(fd, [] {
    FileUtils* files = FileUtils::getInstance();
    std::string text = "\nSearch Paths:\n";
    for (const std::string& path : files->getSearchPaths()) text += path + "\n";
    text += "\nResolution Order:\n";
    for (const std::string& directory : files->getSearchResolutionsOrder()) text += directory + "\n";
    text += "\nWriteble Path:\n" + files->getWritablePath() + "\n";
    text += "\nFull Path Cache:\n";
    for (const auto& [name, fullPath] : files->getFullPathCache()) text += name + " -> " + fullPath + "\n";
    return text + kPrompt;
  });
}

void Console::commandHelp(int fd, const std::string&) {
  std::string text = "\nAvailable commands:\n";
  std::lock_guard<std::mutex> lock(_commandsMutex);
  for (const auto& [name, command] : _commands) {
    text += "\t" + name;
    // Pads the help texts to one column at tab stops of eight: "fps" gets three tabs, "allocator"
    // two, a name of 16 to 23 characters one. The length test keeps the unsigned subtraction from
    // wrapping for very long names.
    if (name.size() < 24) text.append(3 - name.size() / 8, '\t');
    text += command.help + "\n";
  }
  reply(fd, text);
}

void Console::commandVersion(int fd, const std::string&) {
  reply(fd, format("%s\n", gxVersion()));
}

// Turns "tap x y" or "swipe x1 y1 x2 y2" into the touches to play, all with the given id. On any
// other text it gives false and leaves the list empty.
bool Console::touchesForArguments(const std::string& args, intptr_t id,
                                  std::vector<SimulatedTouch>& touches) {
  using Phase = SimulatedTouch::Phase;
  const std::vector<std::string> pieces = splitAtSpaces(args);
  float values[4] = {};
  auto readAll = [&](size_t count) {
    // The count must match exactly, so "tap 1 2 3" fails, and so does a doubled space, which adds
    // an empty piece.
    if (pieces.size() != count + 1) return false;
    for (size_t i = 0; i < count; ++i) {
      if (!readCoordinate(pieces[i + 1], values[i])) return false;
    }
    return true;
  };
  touches.clear();
  if (pieces[0] == "tap") {
    if (!readAll(2)) return false;
    touches.push_back({Phase::Began, id, values[0], values[1]});
    touches.push_back({Phase::Ended, id, values[0], values[1]});
    return true;
  }
  if (pieces[0] != "swipe" || !readAll(4)) return false;
  const float x1 = values[0], y1 = values[1], x2 = values[2], y2 = values[3];
  touches.push_back({Phase::Began, id, x1, y1});
  const float dx = std::fabs(x1 - x2);
  const float dy = std::fabs(y1 - y2);
  // Walk the longer axis one pixel per move, the other by the matching fraction.
  const bool alongX = dx > dy;
  const float longer = alongX ? dx : dy;
  // Start and end on the same point would divide zero by zero; the slope is then 0 and the swipe
  // consists of Began and Ended alone.
  const float slope = longer > 0 ? (alongX ? dy / dx : dx / dy) : 0;
  float x = x1, y = y1;
  // For "swipe 0 0 4 2" the slope is 0.5 and the moves are (1, 0.5), (2, 1) and (3, 1.5). The last
  // pixel is left to Ended, which uses the exact end point, so rounding gathered in the steps does
  // not shift it.
  for (float remaining = longer; remaining > 1; remaining -= 1) {
    const float stepX = alongX ? 1 : slope;
    const float stepY = alongX ? slope : 1;
    if (x1 != x2) x += x2 > x1 ? stepX : -stepX;
    if (y1 != y2) y += y2 > y1 ? stepY : -stepY;
    touches.push_back({Phase::Moved, id, x, y});
  }
  touches.push_back({Phase::Ended, id, x2, y2});
  return true;
}

void Console::commandTouch(int fd, const std::string& args) {
  if (args == "help" || args == "-h") {
    reply(fd,
          "available touch directives:\n\ttap x y: simulate touch tap at (x,y)\n\tswipe x1 y1 x2 y2: "
          "simulate touch "
          "swipe from (x1,y1) to (x2,y2).\n");
    return;
  }
  const std::string kind = splitAtSpaces(args)[0];
  // An unknown directive, or none, gets no error text, only the prompt that processLine sends.
  if (kind != "tap" && kind != "swipe") return;
  std::mt19937 random(static_cast<unsigned>(std::time(nullptr)));
  // One id serves the whole gesture, so that its Began, Moved and Ended touches belong together.
  _touchId = static_cast<intptr_t>(random());
  std::vector<SimulatedTouch> touches;
  if (!touchesForArguments(args, _touchId, touches)) {
    reply(fd, "touch: invalid arguments.\n");
    return;
  }
  TouchHandler touchHandler;
  {
    std::lock_guard<std::mutex> lock(_settingsMutex);
    // The handler is fixed for the whole gesture here; replacing it while the touches wait for the
    // main thread does not split them between two handlers.
    touchHandler = _touchHandler;
  }
  for (const SimulatedTouch& touch : touches) {
    // Each touch is posted on its own, in playing order, and carries copies of the handler and the
    // touch because the local list is gone when it runs.
    runOnMainThread([handler = touchHandler, touch] {
      if (handler) {
        handler(touch);
      } else {
        dispatchToGLView(touch);
      }
    });
  }
}

// Reached through the command table when the line did not start with "upload " (leading white
// space, say): the name and the data are the arguments.
void Console::commandUpload(int fd, const std::string& args) {
  const std::vector<std::string> pieces = splitAtSpaces(args);
  // Missing data is answered with the same message as a bad name. The name is checked before it is
  // joined to the folder below.
  if (pieces.size() != 2 || !isValidUploadName(pieces[0])) {
    reply(fd, "upload: invalid file name!\n");
    return;
  }
  // No upload limit is applied here: the data came in an ordinary command line and is bounded by
  // that line's 511 bytes.
  const std::vector<unsigned char> bytes = ConsoleUpload::decode(pieces[1]);
  if (!host::writeFileAtomically(uploadFolder() + pieces[0], bytes.data(), bytes.size())) {
    reply(fd, "can't create file!\n");
  }
}

void Console::commandConfig(int fd, const std::string&) {
  // Built on the main thread, which owns the configuration record and may replace it.
  replyFromMainThread(fd, [] { return Configuration::getInstance()->getInfo() + kPrompt; });
}

}  // namespace gx
