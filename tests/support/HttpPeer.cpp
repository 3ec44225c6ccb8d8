/*
 * Runs a Python peer script as a child process and wraps it as an HTTP server that tests can
 * steer. HttpPeer settles its folder, log and options file first, then PeerProcess forks the
 * script with them as arguments and waits for the port it prints; port 0 means the start failed.
 * From then on the two sides share only files and the child's input pipe: requests are read back
 * from the log, options go out through a JSON file, and closing the pipe ends the peer. The free
 * functions at the end supply unused ports and files with known md5 sums.
 */
#include "support/HttpPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>

#include <openssl/evp.h>

namespace gxtest {
namespace {

const char* kPeerScript = GX_SOURCE_DIR "/tests/net/peers/http_peer.py";

// Reads the "PORT <n>" line, giving up after two minutes (a peer that never starts fails the
// test, it does not hang it; Python starting on a loaded machine takes tens of seconds).
int readPort(int fd) {
  // The line is read one byte at a time, so nothing after its newline is consumed.
  std::string line;
  char c = 0;
  // Only idle rounds count: 1200 timeouts of 100 ms make the two minutes, and a byte that arrives
  // costs nothing.
  for (int waited = 0; waited < 1200;) {
    // select() overwrites the set, and on Linux the timeout too, so both are built anew each
    // round.
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval tv{0, 100000};
    int ready = ::select(fd + 1, &set, nullptr, nullptr, &tv);
    if (ready == 0) {
      ++waited;
      continue;
    }
    // End of file lands here as well: a peer that exits before its newline gives 0 at once, not
    // after the full wait.
    if (ready < 0 || ::read(fd, &c, 1) != 1) return 0;
    if (c == '\n') break;
    line += c;
  }
  return line.rfind("PORT ", 0) == 0 ? std::atoi(line.c_str() + 5) : 0;
}

}  // namespace

// The process id and a counter keep names apart between parallel test processes and between calls,
// as in "root_4242_0" then "root_4242_1". Process ids come round again, so whatever an earlier run
// left under the same name is removed first.
std::string scratchFolder(const std::string& kind) {
  static std::atomic<int> counter{0};
  std::filesystem::path folder = std::filesystem::path(GX_TEST_BINARY_DIR) / "net_scratch" /
                                 (kind + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder.string();
}

int PeerProcess::start(std::vector<std::string> arguments) {
  stop();
  int toPeer[2];
  int fromPeer[2];
  // Close-on-exec keeps these ends out of other child processes; a stray copy of the write end
  // would keep the peer's input open after stop() closes ours. dup2 clears the flag on the child's
  // descriptors 0 and 1.
  if (::pipe2(toPeer, O_CLOEXEC) != 0) return 0;
  if (::pipe2(fromPeer, O_CLOEXEC) != 0) {
    ::close(toPeer[0]);
    ::close(toPeer[1]);
    return 0;
  }
  arguments.insert(arguments.begin(), GX_PYTHON3);
  // Nothing is allocated between fork and exec: other threads may hold the allocator's lock.
  std::vector<char*> argv;
  // The pointers refer into `arguments`, which must not change from here until exec.
  for (std::string& arg : arguments) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(toPeer[0], 0);
    ::dup2(fromPeer[1], 1);
    ::close(toPeer[1]);
    ::close(fromPeer[0]);
    ::execv(GX_PYTHON3, argv.data());
    ::_exit(127);
  }
  ::close(toPeer[0]);
  ::close(fromPeer[1]);
  // Kept even when the fork failed or no port came; the next stop() closes it.
  input_ = toPeer[1];
  const int port = pid_ > 0 ? readPort(fromPeer[0]) : 0;
  ::close(fromPeer[0]);
  return port;
}

// May be called repeatedly: both members are reset before the wait, so a second call finds nothing
// to do. The child is reaped on either path, which leaves no zombie.
void PeerProcess::stop() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
  if (pid_ <= 0) return;
  const pid_t pid = pid_;
  pid_ = -1;
  // The peer stops when its input closes, within a few tens of milliseconds; one that does not
  // within 5 s is killed.
  for (int i = 0; i < 500; ++i) {
    // WNOHANG returns 0 while the child still runs; 500 rounds of 10 ms make the 5 s.
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    ::usleep(10000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

const std::string& HttpPeer::certificateFolder() {
  static std::once_flag once;
  static std::string folder;
  // A failed run is reported but not repeated, and the folder's path is returned all the same.
  std::call_once(once, [] {
    folder = scratchFolder("certificates");
    std::string command = std::string("'" GX_PYTHON3 "' '") + kPeerScript + "' --make-certs '" + folder + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cannot make the test certificates\n");
  });
  return folder;
}

HttpPeer::HttpPeer(const Options& options) : tls_(options.tls) {
  root_ = options.root.empty() ? scratchFolder("root") : options.root;
  log_ = scratchFolder("log") + "/requests.log";
  fileOptions_ = log_ + ".options.json";
  std::vector<std::string> args = {kPeerScript, "--root", root_, "--log", log_, "--file-options", fileOptions_};
  if (options.tls) {
    const std::string leaf = certificateFolder() + (options.otherName ? "/other" : "/server");
    args.insert(args.end(), {"--cert", leaf + ".pem", "--key", leaf + ".key"});
  }
  port_ = process_.start(args);
}

// The work is done by the destructor of process_, which stops the peer.
HttpPeer::~HttpPeer() = default;

std::string HttpPeer::url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpPeer::requestLog() const {
  std::vector<std::string> lines;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void HttpPeer::clearLog() const {
  std::ofstream(log_, std::ios::trunc);
}

void HttpPeer::setFileOptions(const std::string& path, const std::string& options) {
  // A whole object written beside, then renamed: the peer never reads half of it.
  std::map<std::string, std::string> all;
  {
    // The current options are kept as alternating name and value lines, which spares this side a
    // JSON parser. A missing file on the first call reads as no options.
    std::ifstream in(fileOptions_ + ".lines");
    std::string name;
    std::string value;
    while (std::getline(in, name) && std::getline(in, value)) all[name] = value;
  }
  if (options.empty()) {
    all.erase(path);
  } else {
    all[path] = options;
  }
  std::ofstream lines(fileOptions_ + ".lines", std::ios::trunc);
  std::string json = "{";
  for (const auto& [name, value] : all) {
    lines << name << '\n' << value << '\n';
    // The size is 1 while only the brace is there, so the first entry gets no comma; with no
    // entries the result is "{}".
    if (json.size() > 1) json += ",";
    json += "\"" + name + "\": \"" + value + "\"";
  }
  json += "}";
  // The temporary stream closes at the end of this statement, so the text is complete before the
  // rename.
  std::ofstream(fileOptions_ + ".new", std::ios::trunc) << json;
  std::rename((fileOptions_ + ".new").c_str(), fileOptions_.c_str());
}

int refusedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port asks the kernel to pick a free one, which getsockname then reads back. Returns
  // 0 when either call fails.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

static std::string md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  // Two digits and the terminator: byte 0x0a becomes "0a", and the 16 digest bytes become 32
  // characters.
  char part[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(part, sizeof(part), "%02x", digest[i]);
    hex += part;
  }
  return hex;
}

std::string writeRandomFile(const std::string& path, size_t size, unsigned seed) {
  // The standard fixes this generator's sequence, so one seed and size give the same bytes in
  // every run.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return md5Hex(bytes);
}

std::string md5OfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An empty file passes this check and gets the md5 of zero bytes, so it differs from an
  // unreadable one.
  if (!in) return "";
  std::stringstream bytes;
  bytes << in.rdbuf();
  return md5Hex(bytes.str());
}

}  // namespace gxtest
