/*
 * Maps full paths or caller-chosen keys to shared textures, loading image files on the calling
 * thread or through a background loader. For a background load, addImageAsync queues a request,
 * loadImage decodes the file on its own thread, and addImageAsyncCallBack, called each frame,
 * uploads one result and runs its callback. Two queues, each under its own mutex, connect the
 * threads; _textures and GL work stay on the main thread. The map owns one reference to each
 * texture, which removal gives up. Call endAsyncLoading to drop pending work, or waitForQuit to
 * let the loader finish its queue first.
 */
#include "renderer/TextureCache.h"

#include <algorithm>
#include <cstdio>

#include "base/Console.h"
#include "platform/Image.h"
#include "platform/FileUtils.h"

namespace gx {

TextureCache::TextureCache() = default;

TextureCache::~TextureCache() {
  // Gives up the map's references; the loader does not use the map, so it may still be running
  // here.
  for (auto& entry : _textures) entry.second->release();
  // A thread still running here was never told to quit; stop it rather than abort.
  if (_loadingThread) waitForQuit();
}

std::string TextureCache::getDescription() const {
  char text[128];
  snprintf(text, sizeof(text), "<TextureCache | Number of textures = %d>",
           static_cast<int>(_textures.size()));
  return text;
}

std::string TextureCache::fullPathFor(const std::string& path) const {
  return FileUtils::getInstance()->fullPathForFilename(path);
}

// ---------------------------------------------------------------------------------------
// Synchronous loading
// ---------------------------------------------------------------------------------------

Texture2D* TextureCache::addImage(const std::string& path) {
  const std::string fullpath = fullPathFor(path);
  // An empty full path ends the load before any image is created.
  if (fullpath.empty()) return nullptr;
  const auto cached = _textures.find(fullpath);
  if (cached != _textures.end()) return cached->second;

  Image* image = new Image();
  Texture2D* texture = nullptr;
  // If decoding or upload fails, nothing is cached and null is returned, so a later call for the
  // same path tries again.
  if (image->initWithImageFile(fullpath)) {
    texture = new Texture2D();
    if (texture->initWithImage(image)) {
      _textures.emplace(fullpath, texture);  // the creation reference becomes the map's
    } else {
      // A texture that did not upload is neither cached nor handed out.
      texture->release();
      texture = nullptr;
    }
  }
  image->release();
  // The caller gets a borrowed pointer: the map holds the one reference, so retain the texture to
  // keep it past its removal from the cache.
  return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
  if (image == nullptr) return nullptr;
  // The key is used exactly as given, without path resolution. If it is already taken, the cached
  // texture is returned and the image passed in is ignored.
  const auto cached = _textures.find(key);
  if (cached != _textures.end()) return cached->second;
  auto* texture = new Texture2D();
  if (!texture->initWithImage(image)) {
    texture->release();
    return nullptr;
  }
  _textures.emplace(key, texture);
  // The map keeps the creation reference; this extra autoreleased one keeps the texture alive for
  // the caller for the moment, even if it is removed from the cache right away.
  texture->retain();
  texture->autorelease();
  return texture;
}

// ---------------------------------------------------------------------------------------
// Asynchronous loading
// ---------------------------------------------------------------------------------------

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback) {
  const std::string fullpath = fullPathFor(path);
  const auto cached = _textures.find(fullpath);
  if (cached != _textures.end()) {
    // For a cached texture the callback runs before this method returns, so callers cannot count
    // on it coming in a later frame.
    if (callback) callback(cached->second);
    return;
  }
  // The loader starts with the first request that misses the cache, and again after waitForQuit
  // has reset the thread.
  if (!_loadingThread) {
    {
      std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
      _needQuit = false;  // cleared before the thread can look at it
    }
    _loadingThread = std::make_unique<std::thread>(&TextureCache::loadImage, this);
  }
  // Counts requests not yet answered, which lets the per-frame poll return without taking a lock.
  // The loader does not touch it.
  ++_asyncRefCount;
  {
    std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
    _asyncStructQueue.push_back(std::make_unique<AsyncStruct>(fullpath, callback));
  }
  _sleepCondition.notify_one();
}

// Body of the loader thread. It handles requests one at a time in the order they came and leaves
// when told to quit with an empty queue, so requests still queued at that point are decoded first.
void TextureCache::loadImage() {
  for (;;) {
    std::unique_ptr<AsyncStruct> request;
    {
      // Waiting with a predicate under the request mutex: no wake-up is lost.
      std::unique_lock<std::mutex> lock(_asyncStructQueueMutex);
      _sleepCondition.wait(lock, [this] { return !_asyncStructQueue.empty() || _needQuit; });
      if (_asyncStructQueue.empty()) break;  // quitting, and nothing left to do
      request = std::move(_asyncStructQueue.front());
      _asyncStructQueue.pop_front();
    }

    // The texture map belongs to the main thread, so it is not consulted here: the poll
    // finds a texture that was cached meanwhile. A file whose decoded result already waits
    // is not decoded twice.
    bool alreadyWaiting = false;
    {
      std::lock_guard<std::mutex> lock(_imageInfoMutex);
      // For two requests for the same file, the second finds the first's decoded image waiting and
      // posts a result without one; results are taken in order, so the first is uploaded and
      // cached by the time the second is answered. A waiting result whose decoding failed has no
      // image and does not count, so the file is tried again.
      alreadyWaiting = std::any_of(_imageInfoQueue.begin(), _imageInfoQueue.end(), [&](const auto& info) {
        return info->image != nullptr && info->asyncStruct->filename == request->filename;
      });
    }
    RefPtr<Image> image;
    if (!alreadyWaiting) {
      image = RefPtr<Image>::adopt(new Image());
      if (!image->initWithImageFileThreadSafe(request->filename)) {
        gx::log("TextureCache: cannot load %s", request->filename.c_str());
        image.reset();
      }
    }

    // Every request is answered, decoded or not.
    auto info = std::make_unique<_ImageInfo>();
    // A result without an image still carries its request, so the poll can run the callback and
    // lower the count.
    info->asyncStruct = std::move(request);
    info->image = std::move(image);
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    _imageInfoQueue.push_back(std::move(info));
  }
}

// Takes at most one result per call, which spreads the uploads of many images over several frames.
void TextureCache::addImageAsyncCallBack(float /*dt*/) {
  if (_asyncRefCount == 0) return;  // the frame asks every time; nothing to take
  std::unique_ptr<_ImageInfo> info;
  std::function<void(Texture2D*)> callback;
  {
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    if (_imageInfoQueue.empty()) return;
    info = std::move(_imageInfoQueue.front());
    _imageInfoQueue.pop_front();
    callback = std::move(info->asyncStruct->callback);  // taken under the lock that unbinding takes
  }

  const std::string& filename = info->asyncStruct->filename;
  Texture2D* texture = nullptr;
  const auto cached = _textures.find(filename);
  if (cached != _textures.end()) {
    // Cached meanwhile (a synchronous load or an earlier request): share that texture.
    texture = cached->second;
  } else if (info->image != nullptr) {
    texture = new Texture2D();
    if (texture->initWithImage(info->image)) {
      _textures.emplace(filename, texture);
      // As in addImage, the extra autoreleased reference lets a new texture outlive its removal
      // from the cache, for instance by the callback itself.
      texture->retain();
      texture->autorelease();
    } else {
      texture->release();
      texture = nullptr;
    }
  }
  // Frees the decoded pixels before the callback runs, since the texture has been uploaded or an
  // already cached one is shared.
  info->image.reset();

  // Runs with no mutex held: a callback that queues or unbinds loads locks them again and would
  // deadlock otherwise. It receives null when the image could not be decoded or uploaded.
  if (callback) callback(texture);

  --_asyncRefCount;
}

void TextureCache::unbindImageAsync(const std::string& filename) {
  // Requests store full paths, so the name has to be resolved the same way before comparing.
  const std::string fullpath = fullPathFor(filename);
  std::lock_guard<std::mutex> lock(_imageInfoMutex);
  const auto found = std::find_if(_imageInfoQueue.begin(), _imageInfoQueue.end(),
                                  [&](const auto& info) { return info->asyncStruct->filename == fullpath; });
  // Only the callback is cleared. The result stays queued, so the poll still caches its texture
  // and lowers the count.
  if (found != _imageInfoQueue.end()) (*found)->asyncStruct->callback = nullptr;
}

void TextureCache::unbindAllImageAsync() {
  std::lock_guard<std::mutex> lock(_imageInfoMutex);
  for (auto& info : _imageInfoQueue) info->asyncStruct->callback = nullptr;
}

void TextureCache::waitForQuit() {
  if (!_loadingThread) return;
  {
    std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
    // Set under the mutex the loader waits with; otherwise the change could fall between its check
    // and its sleep, and the notification would be lost.
    _needQuit = true;
  }
  _sleepCondition.notify_one();
  _loadingThread->join();
  // An empty pointer tells addImageAsync to start a new thread for the next request.
  _loadingThread.reset();
}

void TextureCache::endAsyncLoading() {
  // Taken out under their locks, let go on this thread once the loader has left: a callback
  // may hold what must go on the main thread (a script function, a node).
  std::deque<std::unique_ptr<AsyncStruct>> requests;
  {
    std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
    // Emptying the queue first means the loader has at most the request in hand to finish, so the
    // join below does not wait for the whole backlog.
    requests.swap(_asyncStructQueue);
  }
  // The image being decoded now joins the results before the thread leaves.
  waitForQuit();
  std::deque<std::unique_ptr<_ImageInfo>> results;
  {
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    results.swap(_imageInfoQueue);
  }
  // The requests and results taken out are destroyed on return without their callbacks being run,
  // so nothing is left to answer.
  _asyncRefCount = 0;
}

// ---------------------------------------------------------------------------------------
// Look-up and removal
// ---------------------------------------------------------------------------------------

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
  // The key is tried as given first, because textures added from an Image are stored under the
  // caller's own key; then it is resolved as a file name.
  auto found = _textures.find(key);
  if (found == _textures.end()) found = _textures.find(fullPathFor(key));
  return found == _textures.end() ? nullptr : found->second;
}

void TextureCache::removeTextureForKey(const std::string& key) {
  auto found = _textures.find(key);
  if (found == _textures.end()) found = _textures.find(fullPathFor(key));
  if (found == _textures.end()) return;
  found->second->release();
  _textures.erase(found);
}

void TextureCache::removeTexture(Texture2D* texture) {
  if (texture == nullptr) return;
  const auto found = std::find_if(_textures.begin(), _textures.end(),
                                  [texture](const auto& entry) { return entry.second == texture; });
  if (found == _textures.end()) return;
  // The entry goes before the reference, so the map does not hold a pointer to a texture that the
  // release may destroy.
  _textures.erase(found);
  texture->release();
}

void TextureCache::removeAllTextures() {
  for (auto& entry : _textures) entry.second->release();
  _textures.clear();
}

void TextureCache::removeUnusedTextures() {
  for (auto it = _textures.begin(); it != _textures.end();) {
    // A count of 1 means the map is the sole owner. A texture with an autoreleased reference still
    // pending counts as used and stays until a later call.
    if (it->second->getReferenceCount() == 1) {
      it->second->release();
      // erase returns the next entry, which keeps the loop going after the current iterator
      // becomes invalid.
      it = _textures.erase(it);
    } else {
      ++it;
    }
  }
}

bool TextureCache::reloadTexture(const std::string& fileName) {
  const std::string fullpath = fullPathFor(fileName);
  if (fullpath.empty()) return false;
  const auto cached = _textures.find(fullpath);
  if (cached == _textures.end()) return addImage(fullpath) != nullptr;
  Image* image = new Image();
  // Uploads into the existing Texture2D, so whoever holds the pointer sees the new picture without
  // fetching it again. If decoding fails, the texture is not touched.
  const bool reloaded = image->initWithImageFile(fullpath) && cached->second->initWithImage(image);
  image->release();
  return reloaded;
}

std::string TextureCache::getCachedTextureInfo() const {
  std::string info;
  char line[4096];
  unsigned long totalBytes = 0;
  for (const auto& entry : _textures) {
    const Texture2D* texture = entry.second;
    const unsigned int bpp = texture->getBitsPerPixelForFormat();
    // Multiplying by bits before dividing by 8 keeps formats under one byte per pixel countable:
    // 256 x 256 at 4 bpp gives 32768 bytes, or 32 KB. The sum covers the base level, not further
    // mipmap levels.
    const unsigned long bytes =
        static_cast<unsigned long>(texture->getPixelsWide()) * texture->getPixelsHigh() * bpp / 8;
    totalBytes += bytes;
    // snprintf cuts a line that would overflow the buffer, so a very long key shortens its entry.
    snprintf(line, sizeof(line), "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", entry.first.c_str(),
             static_cast<unsigned long>(texture->getReferenceCount()),
             static_cast<unsigned long>(texture->getName()),
             static_cast<unsigned long>(texture->getPixelsWide()),
             static_cast<unsigned long>(texture->getPixelsHigh()), static_cast<long>(bpp), bytes / 1024);
    info += line;
  }
  snprintf(line, sizeof(line), "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
           static_cast<long>(_textures.size()), totalBytes / 1024, totalBytes / (1024.0 * 1024.0));
  info += line;
  return info;
}

}  // namespace gx
