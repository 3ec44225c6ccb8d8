// The hot-update tests' server and files: the test peer on 127.0.0.1 serving a folder that
// tests/data/hotupdate/make_fixture.py fills at test time, the choice of what the server
// publishes (a variant copied to "current/"), a storage folder with a sentinel file beside
// it, listings of trees by md5, and the main-thread pump.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "support/HttpPeer.h"

namespace gxtest {

class HotUpdateFixture {
 public:
  explicit HotUpdateFixture(const std::string& name);

  bool ready() const { return ready_; }
  HttpPeer& peer() { return *peer_; }
  // The folder the peer serves (the fixture's variants, "current/" among them).
  const std::string& root() const { return root_; }
  // The application's v1 manifest.
  std::string bundleManifest() const { return root_ + "/bundle/project.manifest"; }
  // The storage folder (ending in "/"), in a folder of its own with a sentinel file.
  const std::string& storage() const { return storage_; }
  const std::string& sentinel() const { return sentinel_; }
  // Publishes a variant: "current/" becomes a copy of it.
  void serve(const std::string& variant);
  // Overwrites one file of "current/" with that of another variant.
  void serveFile(const std::string& variant, const std::string& relative);

  // Every regular file under `folder` as path -> md5, the updater's working files left out
  // when `withWorkingFiles` is false.
  static std::map<std::string, std::string> tree(const std::string& folder, bool withWorkingFiles = false);
  // The expected storage after v2 (manifests aside), from expected-v2.txt.
  std::map<std::string, std::string> expectedV2() const;

 private:
  std::unique_ptr<HttpPeer> peer_;
  std::string root_;
  std::string storage_;
  std::string sentinel_;
  bool ready_ = false;
};

// Runs the main thread's posted and frame tasks until `done` or `seconds` pass.
bool pumpUntil(const std::function<bool()>& done, int seconds = 30);
// Runs the main thread for a while (deliveries that should not come, or should).
void pumpFor(int milliseconds);

}  // namespace gxtest
