#include "base/Console.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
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
#include <string_view>

#include "base/Base64.h"
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/Configuration.h"
#include "base/Director.h"
#include "base/Utils.h"
#include "host/AtomicFile.h"
#include "host/Log.h"
#include "host/RunLoop.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/TextureCache.h"

namespace gx {
namespace {

constexpr const char* kPrompt = "> ";
constexpr int kPollMillis = 16;            // the thread wakes at least this often
constexpr size_t kMaxLine = 511;           // bytes of one command line
constexpr size_t kMaxUploadName = 255;     // bytes of an uploaded file's name
constexpr size_t kMaxPendingDebug = 4096;  // log lines kept for slow clients; older ones go
constexpr float kMaxTouchCoordinate = 16384;

// Consoles that take log lines. gx::log walks it under the lock, so a console being destroyed
// on one thread never receives a line from another.
std::mutex& consolesMutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<Console*>& liveConsoles() {
  static std::vector<Console*> consoles;
  return consoles;
}

std::string trim(const std::string& text) {
  constexpr const char* kWhite = " \t\r\n\v\f";
  const size_t begin = text.find_first_not_of(kWhite);
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(kWhite) - begin + 1);
}

// Splits at every space; two spaces in a row give an empty piece.
std::vector<std::string> splitAtSpaces(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (true) {
    const size_t space = text.find(' ', start);
    pieces.push_back(text.substr(start, space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return pieces;
}

std::string format(const char* fmt, ...) GX_FORMAT_PRINTF(1, 2);
std::string format(const char* fmt, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, fmt);
  int length = std::vsnprintf(buffer, sizeof(buffer), fmt, args);
  va_end(args);
  if (length < 0) return {};
  return std::string(buffer, std::min(static_cast<size_t>(length), sizeof(buffer) - 1));
}

// A coordinate is one whole number in the piece: no white space before, nothing after.
bool readCoordinate(const std::string& piece, float& value) {
  if (piece.empty() || std::isspace(static_cast<unsigned char>(piece[0]))) return false;
  char* end = nullptr;
  std::strtof(piece.c_str(), &end);
  if (end != piece.c_str() + piece.size()) return false;
  value = static_cast<float>(utils::atof(piece.c_str()));
  return std::isfinite(value) && std::fabs(value) <= kMaxTouchCoordinate;
}

void setNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

// ---------------------------------------------------------------------------
// Logging
// ---------------------------------------------------------------------------

void log(const char* format, ...) {
  char buffer[MAX_LOG_LENGTH];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (length < 0) return;
  if (length > MAX_LOG_LENGTH - 4) length = MAX_LOG_LENGTH - 4;  // room for the newline
  host::writeLogLine(std::string_view(buffer, static_cast<size_t>(length)));
  buffer[length] = '\n';
  buffer[length + 1] = '\0';
  std::lock_guard<std::mutex> lock(consolesMutex());
  for (Console* console : liveConsoles()) console->log(buffer);
}

void mydprintf(int sock, const char* format, ...) {
  char buffer[16386];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (length <= 0) return;
  // vsnprintf answers the length the whole text would have; send only what the buffer holds.
  const size_t size = std::min(static_cast<size_t>(length), sizeof(buffer) - 1);
  size_t sent = 0;
  while (sent < size) {
    const ssize_t n = ::send(sock, buffer + sent, size - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// ---------------------------------------------------------------------------
// Clients
// ---------------------------------------------------------------------------

struct Console::Client {
  // What the next byte belongs to.
  enum class Mode {
    Command,     // a command line
    UploadName,  // the file name after "upload "
    UploadData,  // base64 groups up to the end of the line
    Discard,     // the rest of a line already answered
  };

  int fd = -1;
  uint64_t serial = 0;  // connection number; replies made later name it
  Mode mode = Mode::Command;
  std::string line;                       // the command line read so far
  std::string uploadName;                 // the upload's file name read so far
  std::string uploadGroup;                // base64 characters of the current group (< 4)
  std::vector<unsigned char> uploadData;  // decoded upload bytes
  std::string output;                     // replies the socket has not taken yet
  bool drop = false;                      // close and remove after this pass
};

struct Console::Outbox {
  std::mutex mutex;
  std::vector<std::pair<uint64_t, std::string>> replies;  // (connection, text), in order
};

// ---------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------

Console::Console() : _outbox(std::make_shared<Outbox>()) {
  setUploadFolder(FileUtils::getInstance()->getWritablePath());
  addBuiltInCommands();
  {
    std::lock_guard<std::mutex> lock(consolesMutex());
    liveConsoles().push_back(this);
  }
}

Console::~Console() {
  {
    std::lock_guard<std::mutex> lock(consolesMutex());
    auto& consoles = liveConsoles();
    consoles.erase(std::remove(consoles.begin(), consoles.end(), this), consoles.end());
  }
  stop();
}

void Console::setBindAddress(const std::string& address) {
  _bindAddress = address;
}

void Console::setUploadFolder(const std::string& folder) {
  _writablePath = folder;
  if (!_writablePath.empty() && _writablePath.back() != '/') _writablePath += '/';
}

void Console::setMainThreadRunner(MainThreadRunner runner) {
  _mainThreadRunner = std::move(runner);
}

void Console::setTouchHandler(TouchHandler handler) {
  _touchHandler = std::move(handler);
}

void Console::addCommand(const Command& command) {
  std::lock_guard<std::mutex> lock(_commandsMutex);
  _commands[command.name] = command;
}

bool Console::sendToConnection(int fd, const std::string& text) {
  uint64_t serial = 0;
  {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    auto found = _connections.find(fd);
    if (found == _connections.end()) return false;
    serial = found->second;
  }
  std::lock_guard<std::mutex> lock(_outbox->mutex);
  _outbox->replies.emplace_back(serial, text);
  return true;
}

void Console::log(const char* text) {
  if (!_sendDebugStrings) return;
  std::lock_guard<std::mutex> lock(_debugStringsMutex);
  if (_debugStrings.size() >= kMaxPendingDebug) _debugStrings.erase(_debugStrings.begin());
  _debugStrings.emplace_back(text);
}

bool Console::listenOnTCP(int port) {
  // A bind address that is not numeric IPv4 must not fall back to every interface.
  in_addr bindAddress{};
  if (!_bindAddress.empty() && inet_pton(AF_INET, _bindAddress.c_str(), &bindAddress) != 1) {
    gx::log("Console: the bind address \"%s\" is not a numeric IPv4 address; not listening",
            _bindAddress.c_str());
    return false;
  }
  const std::string service = std::to_string(port);
  addrinfo hints{};
  hints.ai_flags = AI_PASSIVE;
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* addresses = nullptr;
  if (const int error = getaddrinfo(nullptr, service.c_str(), &hints, &addresses); error != 0) {
    std::fprintf(stderr, "net_listen error for %s: %s\n", service.c_str(), gai_strerror(error));
    return false;
  }
  int listenfd = -1;
  for (addrinfo* address = addresses; address; address = address->ai_next) {
    listenfd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
    if (listenfd < 0) continue;
    const int on = 1;
    setsockopt(listenfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    auto* ipv4 = reinterpret_cast<sockaddr_in*>(address->ai_addr);
    if (!_bindAddress.empty()) ipv4->sin_addr = bindAddress;
    if (::bind(listenfd, address->ai_addr, address->ai_addrlen) == 0) break;
    ::close(listenfd);
    listenfd = -1;
  }
  freeaddrinfo(addresses);
  if (listenfd < 0) {
    std::fprintf(stderr, "net_listen: %s\n", std::strerror(errno));
    return false;
  }
  ::listen(listenfd, 50);
  sockaddr_in bound{};
  socklen_t boundLength = sizeof(bound);
  getsockname(listenfd, reinterpret_cast<sockaddr*>(&bound), &boundLength);
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &bound.sin_addr, text, sizeof(text))) {
    gx::log("Console: listening on  %s : %d", text, ntohs(bound.sin_port));
  } else {
    std::fprintf(stderr, "inet_ntop: %s\n", std::strerror(errno));
  }
  if (!listenOnFileDescriptor(listenfd)) {
    ::close(listenfd);
    return false;
  }
  return true;
}

bool Console::listenOnFileDescriptor(int fd) {
  if (_running) {
    gx::log("Console already started. 'stop' it before calling 'listen' again");
    return false;
  }
  if (_thread.joinable()) _thread.join();  // a thread that ended on its own
  _listenfd = fd;
  setNonBlocking(_listenfd);
  sockaddr_in bound{};
  socklen_t boundLength = sizeof(bound);
  _listeningPort =
      getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) == 0 && bound.sin_family == AF_INET
          ? ntohs(bound.sin_port)
          : 0;
  _endThread = false;
  _running = true;
  _thread = std::thread(&Console::loop, this);
  return true;
}

void Console::stop() {
  if (_running) _endThread = true;
  if (_thread.joinable()) _thread.join();
}

// ---------------------------------------------------------------------------
// The console thread
// ---------------------------------------------------------------------------

void Console::loop() {
  std::vector<pollfd> fds;
  while (!_endThread) {
    fds.clear();
    fds.push_back({_listenfd, POLLIN, 0});
    for (const auto& client : _clients) {
      fds.push_back({client->fd, static_cast<short>(POLLIN | (client->output.empty() ? 0 : POLLOUT)), 0});
    }
    const int ready = ::poll(fds.data(), fds.size(), kPollMillis);
    if (ready < 0 && errno != EINTR) log("Abnormal error in poll()\n");
    if (ready > 0) {
      // Clients first, by their place in `fds`, before accepting changes the list.
      for (size_t i = 0; i < _clients.size(); ++i) {
        Client& client = *_clients[i];
        const short events = fds[i + 1].revents;
        if (events & (POLLIN | POLLHUP | POLLERR)) {
          if (!readClient(client)) client.drop = true;
        }
        if ((events & POLLOUT) && !client.drop && !flush(client)) client.drop = true;
      }
      if (fds[0].revents & POLLIN) acceptClient();
    }
    deliverOutbox();
    sendDebugMessages();
    for (auto& client : _clients) {
      if (client->drop) closeClient(*client);
    }
    _clients.erase(
        std::remove_if(_clients.begin(), _clients.end(), [](const auto& client) { return client->drop; }),
        _clients.end());
  }
  closeAll();
  _running = false;
}

void Console::acceptClient() {
  const int fd = ::accept4(_listenfd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  auto client = std::make_unique<Client>();
  client->fd = fd;
  client->serial = _nextClientSerial++;
  {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    _connections[fd] = client->serial;
  }
  _clients.push_back(std::move(client));
  reply(*_clients.back(), kPrompt);
}

// Forgets the connection before its socket can be handed to another file.
void Console::closeClient(const Client& client) {
  {
    std::lock_guard<std::mutex> lock(_connectionsMutex);
    _connections.erase(client.fd);
  }
  ::close(client.fd);
}

void Console::closeAll() {
  for (auto& client : _clients) closeClient(*client);
  _clients.clear();
  if (_listenfd >= 0) ::close(_listenfd);
  _listenfd = -1;
  _listeningPort = 0;
  std::lock_guard<std::mutex> lock(_outbox->mutex);
  _outbox->replies.clear();
}

// Reads what the socket has; false when the peer closed or the read failed.
bool Console::readClient(Client& client) {
  char buffer[4096];
  while (true) {
    const ssize_t n = ::recv(client.fd, buffer, sizeof(buffer), 0);
    if (n > 0) {
      for (ssize_t i = 0; i < n && !client.drop; ++i) consume(client, buffer[i]);
      if (client.drop) return false;
      continue;
    }
    if (n == 0) return false;  // the peer closed: drop it at once
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

void Console::consume(Client& client, char byte) {
  switch (client.mode) {
    case Client::Mode::Command:
      client.line.push_back(byte);
      if (client.line.size() == 7 && client.line.compare(0, 6, "upload") == 0) {
        client.line.clear();
        if (byte == ' ') {
          client.mode = Client::Mode::UploadName;
          client.uploadName.clear();
        } else {
          reply(client, "upload: invalid args! Type 'help' for options\n");
          reply(client, kPrompt);
          if (byte != '\n') client.mode = Client::Mode::Discard;
        }
      } else if (byte == '\n') {
        client.line.pop_back();
        std::string line;
        line.swap(client.line);
        processLine(client, line);
      } else if (client.line.size() >= kMaxLine) {
        // An overlong line is served as far as it goes; the rest of it is dropped.
        std::string line;
        line.swap(client.line);
        processLine(client, line);
        if (client.mode == Client::Mode::Command) client.mode = Client::Mode::Discard;
      }
      break;
    case Client::Mode::UploadName:
      if (byte == ' ' && isValidUploadName(client.uploadName)) {
        client.mode = Client::Mode::UploadData;
        client.uploadGroup.clear();
        client.uploadData.clear();
      } else if (byte == ' ' || std::strchr(":/\\?%*<>\"|\r\n\t", byte) != nullptr ||
                 client.uploadName.size() >= kMaxUploadName) {
        reply(client, "upload: invalid file name!\n");
        reply(client, kPrompt);
        client.mode = byte == '\n' ? Client::Mode::Command : Client::Mode::Discard;
      } else {
        client.uploadName.push_back(byte);
      }
      break;
    case Client::Mode::UploadData:
      if (byte == '\n') {
        finishUpload(client);
        client.mode = Client::Mode::Command;
        break;
      }
      client.uploadGroup.push_back(byte);
      if (client.uploadGroup.size() == 4) {
        unsigned char* decoded = nullptr;
        const int length =
            base64Decode(reinterpret_cast<const unsigned char*>(client.uploadGroup.data()), 4, &decoded);
        if (decoded && length > 0)
          client.uploadData.insert(client.uploadData.end(), decoded, decoded + length);
        std::free(decoded);
        client.uploadGroup.clear();
        if (client.uploadData.size() > _uploadLimit) {
          client.uploadData.clear();
          client.uploadData.shrink_to_fit();
          reply(client, "upload: file too large!\n");
          reply(client, kPrompt);
          client.mode = Client::Mode::Discard;
        }
      }
      break;
    case Client::Mode::Discard:
      if (byte == '\n') client.mode = Client::Mode::Command;
      break;
  }
}

void Console::processLine(Client& client, const std::string& line) {
  if (trim(line).empty()) {
    reply(client, kPrompt);
    return;
  }
  const std::vector<std::string> pieces = splitAtSpaces(line);
  const std::string name = trim(pieces[0]);
  std::string args;
  for (size_t i = 1; i < pieces.size(); ++i) {
    if (i > 1) args += ' ';
    args += trim(pieces[i]);
  }
  Command command;
  {
    std::lock_guard<std::mutex> lock(_commandsMutex);
    auto found = _commands.find(name);
    if (found == _commands.end()) {
      command.name.clear();
    } else {
      command = found->second;
    }
  }
  if (command.name.empty() || !command.callback) {
    reply(client, "Unknown command. Type 'help' for options\n");
    reply(client, kPrompt);
    return;
  }
  command.callback(client.fd, args);
  if (!client.drop) reply(client, kPrompt);
}

void Console::finishUpload(Client& client) {
  const std::string path = _writablePath + client.uploadName;
  if (!host::writeFileAtomically(path, client.uploadData.data(), client.uploadData.size())) {
    reply(client, "can't create file!\n");
  }
  client.uploadData.clear();
  client.uploadData.shrink_to_fit();
  reply(client, kPrompt);
}

void Console::reply(Client& client, const std::string& text) {
  if (client.drop) return;
  if (client.output.size() + text.size() > kMaxPendingOutput) {
    client.drop = true;  // a client that takes nothing would otherwise grow without end
    return;
  }
  client.output += text;
  if (!flush(client)) client.drop = true;
}

// Sends what the socket takes now; false when the socket failed.
bool Console::flush(Client& client) {
  while (!client.output.empty()) {
    const ssize_t n =
        ::send(client.fd, client.output.data(), client.output.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      client.output.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

Console::Client* Console::clientFor(int fd) {
  for (auto& client : _clients) {
    if (client->fd == fd && !client->drop) return client.get();
  }
  return nullptr;
}

// Runs `produce` on the main thread; its text travels back to the console thread with the
// connection's number, so it never reaches a later connection that got the same descriptor.
void Console::replyFromMainThread(int fd, std::function<std::string()> produce) {
  Client* client = clientFor(fd);
  if (!client) return;
  const uint64_t serial = client->serial;
  std::shared_ptr<Outbox> outbox = _outbox;
  runOnMainThread([outbox, serial, produce = std::move(produce)] {
    std::string text = produce();
    std::lock_guard<std::mutex> lock(outbox->mutex);
    outbox->replies.emplace_back(serial, std::move(text));
  });
}

void Console::deliverOutbox() {
  std::vector<std::pair<uint64_t, std::string>> replies;
  {
    std::lock_guard<std::mutex> lock(_outbox->mutex);
    replies.swap(_outbox->replies);
  }
  for (auto& [serial, text] : replies) {
    for (auto& client : _clients) {
      if (client->serial == serial) reply(*client, text);
    }
  }
}

void Console::sendDebugMessages() {
  std::vector<std::string> messages;
  {
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    messages.swap(_debugStrings);
  }
  for (const std::string& message : messages) {
    for (auto& client : _clients) reply(*client, message);
  }
}

void Console::runOnMainThread(std::function<void()> function) {
  if (_mainThreadRunner) {
    _mainThreadRunner(std::move(function));
  } else {
    host::RunLoop::main().post(std::move(function));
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
  for (const Command& command : commands) _commands[command.name] = command;
}

void Console::commandAllocator(int fd, const std::string&) {
  if (Client* client = clientFor(fd)) {
    reply(
        *client,
        "allocator diagnostics not available. CC_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in ccConfig");
  }
}

void Console::commandDebugMsg(int fd, const std::string& args) {
  if (args == "on" || args == "off") {
    _sendDebugStrings = args == "on";
    return;
  }
  if (Client* client = clientFor(fd)) {
    reply(*client, format("Debug message is: %s\n", _sendDebugStrings ? "on" : "off"));
  }
}

void Console::commandExit(int fd, const std::string&) {
  if (Client* client = clientFor(fd)) client->drop = true;
}

void Console::commandFileUtils(int fd, const std::string& args) {
  Client* client = clientFor(fd);
  if (!client) return;
  if (args == "flush") {
    runOnMainThread([] { FileUtils::getInstance()->purgeCachedEntries(); });
    return;
  }
  if (!args.empty()) {
    reply(*client,
          format("Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str()));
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
  Client* client = clientFor(fd);
  if (!client) return;
  std::string text = "\nAvailable commands:\n";
  std::lock_guard<std::mutex> lock(_commandsMutex);
  for (const auto& [name, command] : _commands) {
    text += "\t" + name;
    if (name.size() < 24) text.append(3 - name.size() / 8, '\t');
    text += command.help + "\n";
  }
  reply(*client, text);
}

void Console::commandVersion(int fd, const std::string&) {
  if (Client* client = clientFor(fd)) reply(*client, format("%s\n", gxVersion()));
}

bool Console::touchesForArguments(const std::string& args, intptr_t id,
                                  std::vector<SimulatedTouch>& touches) {
  using Phase = SimulatedTouch::Phase;
  const std::vector<std::string> pieces = splitAtSpaces(args);
  float values[4] = {};
  auto readAll = [&](size_t count) {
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
  const float slope = longer > 0 ? (alongX ? dy / dx : dx / dy) : 0;
  float x = x1, y = y1;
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
  Client* client = clientFor(fd);
  if (!client) return;
  if (args == "help" || args == "-h") {
    reply(*client,
          "available touch directives:\n\ttap x y: simulate touch tap at (x,y)\n\tswipe x1 y1 x2 y2: "
          "simulate touch "
          "swipe from (x1,y1) to (x2,y2).\n");
    return;
  }
  const std::string kind = splitAtSpaces(args)[0];
  if (kind != "tap" && kind != "swipe") return;
  std::mt19937 random(static_cast<unsigned>(std::time(nullptr)));
  _touchId = static_cast<intptr_t>(random());
  std::vector<SimulatedTouch> touches;
  if (!touchesForArguments(args, _touchId, touches)) {
    reply(*client, "touch: invalid arguments.\n");
    return;
  }
  for (const SimulatedTouch& touch : touches) {
    runOnMainThread([handler = _touchHandler, touch] {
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
  Client* client = clientFor(fd);
  if (!client) return;
  const std::vector<std::string> pieces = splitAtSpaces(args);
  if (pieces.size() != 2 || !isValidUploadName(pieces[0])) {
    reply(*client, "upload: invalid file name!\n");
    return;
  }
  unsigned char* decoded = nullptr;
  const int length = base64Decode(reinterpret_cast<const unsigned char*>(pieces[1].data()),
                                  static_cast<unsigned>(pieces[1].size()), &decoded);
  const bool written = host::writeFileAtomically(_writablePath + pieces[0], decoded,
                                                 length > 0 ? static_cast<size_t>(length) : 0);
  std::free(decoded);
  if (!written) reply(*client, "can't create file!\n");
}

// ---------------------------------------------------------------------------
// Commands that read or change the engine: their work runs on the main thread, and what they
// print is read there too, so it follows the prompt of its line and ends with a prompt.
// ---------------------------------------------------------------------------

namespace {

const char* projectionName(Director::Projection projection) {
  switch (projection) {
    case Director::PROJECTION_2D:
      return "2d";
    case Director::PROJECTION_3D:
      return "3d";
    case Director::PROJECTION_CUSTOM:
      return "custom";
    default:
      return "unknown";
  }
}

// A whole decimal integer, or 0 for a value that cannot be read.
int readInteger(const std::string& piece) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(piece.c_str(), &end, 10);
  if (end == piece.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int>(value);
}

int printSceneGraph(std::string& text, Node* node, int depth) {
  text += std::string(static_cast<size_t>(depth), '-') + " " + node->getDescription() + "\n";
  int total = 1;
  for (Node* child : node->getChildren()) total += printSceneGraph(text, child, depth + 1);
  return total;
}

}  // namespace

void Console::dispatchToGLView(const SimulatedTouch& touch) {
  GLView* glView = Director::getInstance()->getOpenGLView();
  if (!glView) return;
  intptr_t id = touch.id;
  float x = touch.x;
  float y = touch.y;
  switch (touch.phase) {
    case SimulatedTouch::Phase::Began:
      glView->handleTouchesBegin(1, &id, &x, &y);
      break;
    case SimulatedTouch::Phase::Moved:
      glView->handleTouchesMove(1, &id, &x, &y);
      break;
    case SimulatedTouch::Phase::Ended:
      glView->handleTouchesEnd(1, &id, &x, &y);
      break;
  }
}

void Console::commandConfig(int fd, const std::string&) {
  replyFromMainThread(fd, [] { return Configuration::getInstance()->getInfo() + kPrompt; });
}

void Console::commandDirector(int fd, const std::string& args) {
  Client* client = clientFor(fd);
  if (!client) return;
  if (args == "help" || args == "-h") {
    reply(
        *client,
        "available director directives:\n\tpause, pause all scheduled timers, the draw rate will be 4 FPS to "
        "reduce "
        "CPU consumption\n\tend, exit this app.\n\tresume, resume all scheduled timers\n\tstop, Stops the "
        "animation. Nothing will be drawn.\n\tstart, Restart the animation again, Call this function only if "
        "[director stop] was called earlier\n");
    return;
  }
  using Directive = void (*)(Director*);
  static const std::pair<const char*, Directive> kDirectives[] = {
      {"pause", [](Director* d) { d->pause(); }},
      {"resume", [](Director* d) { d->resume(); }},
      {"stop", [](Director* d) { d->stopAnimation(); }},
      {"start", [](Director* d) { d->startAnimation(); }},
      {"end", [](Director* d) { d->end(); }},
  };
  for (const auto& [name, directive] : kDirectives) {
    if (args == name) {
      runOnMainThread([directive = directive] { directive(Director::getInstance()); });
      return;
    }
  }
}

void Console::commandFps(int fd, const std::string& args) {
  if (args == "on" || args == "off") {
    const bool on = args == "on";
    runOnMainThread([on] { Director::getInstance()->setDisplayStats(on); });
    return;
  }
  replyFromMainThread(fd, [] {
    return format("FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off") + kPrompt;
  });
}

void Console::commandProjection(int fd, const std::string& args) {
  if (args.empty()) {
    replyFromMainThread(fd, [] {
      return format("Current projection: %s\n", projectionName(Director::getInstance()->getProjection())) +
             kPrompt;
    });
    return;
  }
  if (args == "2d" || args == "3d") {
    const Director::Projection projection = args == "2d" ? Director::PROJECTION_2D : Director::PROJECTION_3D;
    runOnMainThread([projection] { Director::getInstance()->setProjection(projection); });
    return;
  }
  if (Client* client = clientFor(fd)) {
    reply(*client, format("Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str()));
  }
}

void Console::commandResolution(int fd, const std::string& args) {
  if (args.empty()) {
    replyFromMainThread(fd, [] {
      Director* director = Director::getInstance();
      GLView* glView = director->getOpenGLView();
      if (!glView) return std::string("no GL view\n") + kPrompt;
      const Size points = director->getWinSize();
      const Size pixels = director->getWinSizeInPixels();
      const Size design = glView->getDesignResolutionSize();
      const Rect visible = glView->getVisibleRect();
      return format(
                 "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                 "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                 static_cast<int>(points.width), static_cast<int>(points.height),
                 static_cast<int>(pixels.width), static_cast<int>(pixels.height),
                 static_cast<int>(design.width), static_cast<int>(design.height),
                 static_cast<int>(glView->getResolutionPolicy()), static_cast<int>(visible.origin.x),
                 static_cast<int>(visible.origin.y), static_cast<int>(visible.size.width),
                 static_cast<int>(visible.size.height)) +
             kPrompt;
    });
    return;
  }
  const std::vector<std::string> pieces = splitAtSpaces(args);
  int values[3] = {};
  for (size_t i = 0; i < 3 && i < pieces.size(); ++i) values[i] = readInteger(pieces[i]);
  const int width = values[0];
  const int height = values[1];
  // A policy the view does not know behaves as exact fit, as the unknown policy does.
  const auto policy = values[2] >= RESOLUTION_EXACT_FIT && values[2] <= RESOLUTION_UNKNOWN
                          ? static_cast<ResolutionPolicy>(values[2])
                          : RESOLUTION_UNKNOWN;
  if (width < 0 || height < 0) return;  // the view refuses 0 itself; negative sizes go nowhere
  runOnMainThread([width, height, policy] {
    if (GLView* glView = Director::getInstance()->getOpenGLView()) {
      glView->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height), policy);
    }
  });
}

void Console::commandSceneGraph(int fd, const std::string&) {
  replyFromMainThread(fd, [] {
    std::string text = "\n";
    int total = 0;
    if (Scene* scene = Director::getInstance()->getRunningScene()) total = printSceneGraph(text, scene, 0);
    return text + format("Total Nodes: %d\n", total) + kPrompt;
  });
}

void Console::commandTexture(int fd, const std::string& args) {
  if (args == "flush") {
    runOnMainThread([] {
      if (TextureCache* cache = Director::getInstance()->getTextureCache()) cache->removeAllTextures();
    });
    return;
  }
  if (!args.empty()) {
    if (Client* client = clientFor(fd)) {
      reply(*client,
            format("Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str()));
    }
    return;
  }
  replyFromMainThread(fd, [] {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return (cache ? cache->getCachedTextureInfo() : std::string()) + kPrompt;
  });
}

bool Console::isValidUploadName(const std::string& name) {
  if (name.empty() || name.size() > kMaxUploadName || name == "." || name == "..") return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || std::strchr(":/\\?%*<>\"|", c) != nullptr) return false;
  }
  return true;
}

}  // namespace gx
