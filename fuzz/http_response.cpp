// HTTP responses as the engine's clients receive them: the input is the whole answer of a
// hostile server (status line, header lines, body), written raw by a server of the target's
// own on 127.0.0.1 to every request it gets, the connection then closed. The HTTP client
// fetches it (a GET and a POST, headers and body handed to the callback), the script object
// cc.XMLHttpRequest receives it under the Lua engine (as text, as an array buffer and as
// JSON, its fields and headers read by the script), and the downloader stores it, once afresh
// and once resuming a partial file (so a HEAD, a range request and redirects to the same
// server all read the input). Every client must end within the time limit, whatever the bytes
// were.
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "FuzzLua.h"
#include "FuzzSupport.h"
#include "LoopbackServer.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "host/RunLoop.h"
#include "network/Downloader.h"
#include "network/HttpClient.h"
#include "network/HttpRequest.h"
#include "platform/FileUtils.h"

namespace {

// Answers every connection with the input until told to stop; a redirect loop is cut after a
// few dozen requests by closing without an answer.
class AnswerServer {
 public:
  explicit AnswerServer(std::string answer) : answer_(std::move(answer)) {
    listener_ = gxfuzz::listenOnLoopback(&port_);
    if (listener_ >= 0) thread_ = std::thread([this] { run(); });
  }
  ~AnswerServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
  }
  bool ok() const { return listener_ >= 0; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  static constexpr int kMostRequests = 32;

  void run() {
    for (int served = 0; !stop_;) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      const std::string request = gxfuzz::readRequest(fd, 10);
      if (++served <= kMostRequests) gxfuzz::writeAll(fd, answer_);
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    }
  }

  std::string answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

void fetch(const std::string& url, gx::network::HttpRequest::RequestMethod type) {
  bool answered = false;
  auto* request = new gx::network::HttpRequest();
  request->setUrl(url);
  request->setRequestType(type);
  if (type == gx::network::HttpRequest::RequestMethod::POST) request->setRequestData("a=1", 3);
  request->setResponseCallback([&answered](gx::network::HttpClient*, gx::network::HttpResponse* response) {
    answered = true;
    if (response == nullptr) return;
    volatile long sink = response->getResponseCode();
    for (char byte : *response->getResponseData()) sink = sink + byte;
    for (char byte : *response->getResponseHeader()) sink = sink + byte;
    (void)sink;
  });
  gx::network::HttpClient::getInstance()->sendImmediate(request);
  request->release();
  gxfuzz::pumpUntil([&answered] { return answered; });
}

// Three script objects, one per response type; each reads everything once its handler runs.
const char* const kScriptRequests = R"lua(
__fzXhr = {}
function __fzXhrStart(url)
  __fzXhr = {}
  for _, type in ipairs({ 0, 1, 4 }) do
    local request = cc.XMLHttpRequest:new()
    request:retain()
    local entry = { request = request, done = false }
    __fzXhr[#__fzXhr + 1] = entry
    request.responseType = type
    request:registerScriptHandler(function()
      local _ = { request.status, request.statusText, request.readyState, request.response,
                  request:getAllResponseHeaders(), request:getResponseHeader("Content-Type") }
      entry.done = true
    end)
    request:open(type == 4 and "POST" or "GET", url .. (type == 4 and "/data.json" or ""))
    request:setRequestHeader("X-Fuzz", "1")
    request:send("a=1")
  end
end
function __fzXhrDone()
  for _, entry in ipairs(__fzXhr) do if not entry.done then return false end end
  for _, entry in ipairs(__fzXhr) do entry.request:release() end
  __fzXhr = {}
  return true
end
)lua";

void scriptRequests(const AnswerServer& server) {
  static const bool defined = (gxfuzz::runLua(kScriptRequests), true);
  (void)defined;
  gxfuzz::runLua("__fzXhrStart('" + server.url("/xhr") + "')");
  gxfuzz::pumpUntil([] { return gxfuzz::luaAsks("__fzXhrDone"); });
}

void download(const AnswerServer& server, const std::string& folder) {
  auto downloader = std::make_shared<gx::extension::Downloader>();
  downloader->setConnectionTimeout(5);
  gx::extension::Downloader::DownloadUnits units;
  units["fresh"] = {server.url("/fresh.bin"), folder + "fresh.bin", "fresh", false};
  units["resumed"] = {server.url("/resumed.bin"), folder + "resumed.bin", "resumed", true};
  gxfuzz::writeTextFile(folder + "resumed.bin.temp", "partial");
  downloader->batchDownloadSync(units, "batch");
  bool stored = false;
  // Deliveries of the batch may still be queued: only the single download's end counts.
  downloader->successCallback = [&stored](const std::string&, const std::string&, const std::string& id) {
    stored = stored || id == "single";
  };
  downloader->errorCallback = [&stored](const gx::extension::Downloader::Error& error) {
    stored = stored || error.requestId == "single";
  };
  downloader->downloadAsync(server.url("/single.bin"), folder + "single.bin", "single");
  gxfuzz::pumpUntil([&stored] { return stored; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::quietLog();
  if (size > (1u << 16)) return -1;
  AnswerServer server(std::string(reinterpret_cast<const char*>(data), size));
  if (!server.ok()) return 0;
  const std::string folder = gxfuzz::scratchFolder() + "downloads/";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  fetch(server.url("/get"), gx::network::HttpRequest::RequestMethod::GET);
  fetch(server.url("/post"), gx::network::HttpRequest::RequestMethod::POST);
  scriptRequests(server);
  download(server, folder);
  std::filesystem::remove_all(folder);
  gxfuzz::endFrame();
  return 0;
}
