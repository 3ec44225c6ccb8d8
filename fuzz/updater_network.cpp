// The updaters' network half: what a hot-update server sends, as the two updaters download and
// use it. The input holds three bodies separated by lines "====": the version file, the
// remote manifest, and what every other URL answers (assets and the package, a zip when
// compressed). A server of the target's own on 127.0.0.1 answers each request by its path.
// The manifest updater runs a whole update from a bundled manifest that points at the server
// (version check, manifest, diff, downloads, unzip, commit), and the single-package updater
// reads the version text, downloads the package and unzips it. Each must end with its final
// event within the time limit; the manifest updater fetches the manifest once and asks the
// server for nothing once it has reported its end.
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "FuzzStage.h"
#include "FuzzSupport.h"
#include "LoopbackServer.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/Scheduler.h"
#include "host/RunLoop.h"
#include "network/AssetsManager.h"
#include "network/AssetsManagerEx.h"
#include "network/EventAssetsManagerEx.h"
#include "network/NetworkWorkers.h"
#include "platform/FileUtils.h"

namespace {

using gx::extension::AssetsManager;
using gx::extension::AssetsManagerEx;
using gx::extension::EventAssetsManagerEx;

// One server for the process, so that URLs (and what the updaters remember under them) stay
// the same from input to input; each input replaces the bodies it answers with.
class UpdateServer {
 public:
  UpdateServer() {
    listener_ = gxfuzz::listenOnLoopback(&port_);
    if (listener_ < 0) std::abort();  // no loopback: nothing to fuzz
    std::thread([this] { run(); }).detach();
  }
  void answer(std::vector<std::string> bodies) {
    std::lock_guard<std::mutex> lock(mutex_);
    bodies_ = std::move(bodies);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // The connections taken so far, and the requests for the manifest among them.
  int served() const { return served_.load(); }
  int manifestRequests() const { return manifestRequests_.load(); }

 private:
  std::string bodyFor(const std::string& request) {
    const size_t end = request.find(" HTTP/");
    const std::string path = request.substr(0, end == std::string::npos ? request.find('\r') : end);
    std::lock_guard<std::mutex> lock(mutex_);
    if (path.find("version.manifest") != std::string::npos || path.find("version.txt") != std::string::npos) {
      return bodies_[0];
    }
    if (path.find("project.manifest") != std::string::npos) {
      ++manifestRequests_;
      return bodies_[1];
    }
    return bodies_[2];
  }

  void run() {
    for (;;) {
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      ++served_;
      const std::string request = gxfuzz::readRequest(fd, 10);
      const bool head = request.compare(0, 5, "HEAD ") == 0;
      const std::string body = bodyFor(request);
      gxfuzz::writeAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\nConnection: close\r\n\r\n" + (head ? std::string() : body));
      ::shutdown(fd, SHUT_RDWR);
      ::close(fd);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> served_{0};
  std::atomic<int> manifestRequests_{0};
  std::mutex mutex_;
  std::vector<std::string> bodies_ = std::vector<std::string>(3);
};

std::string bundledManifest(const UpdateServer& server) {
  return R"({"packageUrl": ")" + server.url("/files") + R"(", "remoteManifestUrl": ")" +
         server.url("/files/project.manifest") + R"(", "remoteVersionUrl": ")" + server.url("/files/version.manifest") +
         R"(", "version": "1.0", "engineVersion": "gx 1", "assets": {"a.txt": {"md5": "00"}}, "searchPaths": ["res"]})";
}

void updateWithManifests(const UpdateServer& server, const std::string& folder) {
  const std::string bundled = folder + "bundled.manifest";
  gxfuzz::writeTextFile(bundled, bundledManifest(server));
  auto* updater = new AssetsManagerEx(bundled, folder + "storage/");
  const int manifestsBefore = server.manifestRequests();
  bool ended = false;
  int servedAtEnd = 0;
  auto* listener = gx::extension::EventListenerAssetsManagerEx::create(updater, [&](EventAssetsManagerEx* event) {
    if (ended) return;
    switch (event->getEventCode()) {
      case EventAssetsManagerEx::EventCode::ERROR_NO_LOCAL_MANIFEST:
      case EventAssetsManagerEx::EventCode::MANIFEST_DOWNLOAD_FAILED:
      case EventAssetsManagerEx::EventCode::MANIFEST_PARSE_FAILED:
      case EventAssetsManagerEx::EventCode::VERSION_CURRENT:
      case EventAssetsManagerEx::EventCode::ALL_ASSETS_UPDATED:
      case EventAssetsManagerEx::EventCode::UPDATE_INCOMPLETE:
        ended = true;
        servedAtEnd = server.served();
        break;
      default:
        break;
    }
  });
  gx::EventDispatcher* dispatcher = gx::Director::getInstance()->getEventDispatcher();
  dispatcher->addEventListenerWithFixedPriority(listener, 1);
  updater->update();
  gxfuzz::pumpUntil([&ended] { return ended; });
  dispatcher->removeEventListener(listener);
  updater->release();
  // The manifest is fetched once, and after its end the updater asks the server for nothing
  // more: a download still running would change the storage folder under a new updater made on
  // it.
  gx::network::downloadWorkers().waitIdle(30000);
  if (server.manifestRequests() - manifestsBefore > 1 || server.served() != servedAtEnd) {
    std::fprintf(stderr, "updater_network: the manifest fetched again, or a request after the end\n");
    std::abort();
  }
}

class PackageDelegate : public gx::extension::AssetsManagerDelegateProtocol {
 public:
  void onError(AssetsManager::ErrorCode) override { ended = true; }
  void onSuccess() override { ended = true; }
  bool ended = false;
};

void updateWithPackage(const UpdateServer& server, const std::string& folder) {
  PackageDelegate delegate;
  auto* updater = new AssetsManager(server.url("/files/package.zip").c_str(), server.url("/files/version.txt").c_str(),
                                    (folder + "package/").c_str());
  updater->setDelegate(&delegate);
  updater->deleteVersion();
  updater->update();
  // A refused start (the same version, an unreachable version file) reports through the
  // delegate too.
  gxfuzz::pumpUntil([&delegate] { return delegate.ended; });
  updater->setDelegate(nullptr);
  updater->release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The stage's view turns the director's event dispatcher on: the updater's events need it.
  static gx::Scene* const stage = gxfuzz::stage();
  (void)stage;
  if (size > (1u << 18)) return -1;
  static UpdateServer server;
  server.answer(gxfuzz::splitInput(data, size, 3));
  const std::string folder = gxfuzz::scratchFolder() + "updates/";
  // Once each updater has reported its end nothing of it works in the folder any more; should
  // a file still vanish under the removal, the harness goes on rather than throw.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder + "package/", ignored);
  updateWithManifests(server, folder);
  updateWithPackage(server, folder);
  std::filesystem::remove_all(folder, ignored);
  gx::FileUtils::getInstance()->setSearchPaths({});
  gxfuzz::endFrame();
  return 0;
}
