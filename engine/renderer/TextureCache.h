// gx::TextureCache keeps one Texture2D per image file, keyed by the file's full path, so
// that every sprite, label and particle system naming the same file shares one GL
// texture. It loads synchronously (addImage) or asynchronously (addImageAsync): an
// asynchronous request is decoded into an Image on the cache's loader thread, and a poll
// that the director's frame runs on the main thread turns one decoded image a frame into a
// texture and calls the request's callback, so that GL uploads are spread over frames. The
// frame polls the director's cache itself rather than through a timer of its scheduler, so
// a script that replaces the scheduler (or unschedules everything) never strands a request.
//
// Threads: the loader thread reads and decodes files only; the texture map, the pending
// count and every GL call belong to the main thread. The request queue is
// guarded by the request mutex, the result queue and its entries' callbacks by the result
// mutex; neither is held while decoding or while a callback runs.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "renderer/Texture2D.h"

namespace gx {

class Image;

class TextureCache : public Ref {
 public:
  TextureCache();
  // Releases every cached texture. The loader thread must have been stopped (waitForQuit).
  ~TextureCache() override;

  virtual std::string getDescription() const;

  // The texture of an image file, loaded and cached on a miss; null when the file cannot be
  // found, decoded or uploaded (then nothing is cached).
  Texture2D* addImage(const std::string& path);
  // The texture of an image already in memory, cached under `key` as given.
  Texture2D* addImage(Image* image, const std::string& key);

  // Decodes the file on the loader thread and calls `callback` on the main thread with its
  // texture, or with null when the file cannot be decoded. A file already cached answers at
  // once.
  virtual void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
  // Clears the callbacks of decoded results waiting for the poll (one file, or all).
  virtual void unbindImageAsync(const std::string& filename);
  virtual void unbindAllImageAsync();

  // Decodes the file again into the cached texture (or loads it when not cached).
  bool reloadTexture(const std::string& fileName);

  // The texture under the key, or under its full path.
  Texture2D* getTextureForKey(const std::string& key) const;
  void removeTextureForKey(const std::string& key);
  void removeTexture(Texture2D* texture);
  void removeAllTextures();
  // Drops the textures that only the cache holds.
  void removeUnusedTextures();

  // Lets the loader thread finish the queued requests, then stops and joins it.
  void waitForQuit();
  // The director's end: the loader thread decodes nothing more and is joined, and every
  // request not yet answered goes with its callback, uncalled, from both queues: those the
  // thread had not taken and the decoded images waiting for the poll. Nothing is pending
  // after it; a later request starts a new thread.
  void endAsyncLoading();

  // One line a texture and a total.
  std::string getCachedTextureInfo() const;

  // The main-thread poll: turns at most one decoded image into a texture and answers its
  // request; nothing while no request is pending. The director's frame calls it for its
  // cache; the owner of any other cache calls it once a frame.
  void addImageAsyncCallBack(float dt);

  // Requests accepted and not yet answered.
  int getPendingCount() const { return _asyncRefCount; }

  // One asynchronous request.
  struct AsyncStruct {
    AsyncStruct(const std::string& fn, std::function<void(Texture2D*)> f)
        : filename(fn), callback(std::move(f)) {}
    std::string filename;                      // the full path
    std::function<void(Texture2D*)> callback;  // cleared by unbinding
  };

 protected:
  // A decoded request waiting for the poll.
  struct _ImageInfo {
    std::unique_ptr<AsyncStruct> asyncStruct;
    RefPtr<Image> image;  // null when the file was not decoded; let go with the entry
  };

  // The loader thread's loop.
  void loadImage();
  std::string fullPathFor(const std::string& path) const;

 private:
  TextureCache(const TextureCache&) = delete;
  TextureCache& operator=(const TextureCache&) = delete;

  // The loader thread; null until the first asynchronous request and after waitForQuit.
  std::unique_ptr<std::thread> _loadingThread;
  // Requests waiting for the loader thread, first in first out (request mutex).
  std::deque<std::unique_ptr<AsyncStruct>> _asyncStructQueue;
  // Decoded results waiting for the poll, first in first out (result mutex).
  std::deque<std::unique_ptr<_ImageInfo>> _imageInfoQueue;
  std::mutex _asyncStructQueueMutex;
  mutable std::mutex _imageInfoMutex;
  // The idle loader thread waits here for a request or the quit flag (request mutex).
  std::condition_variable _sleepCondition;
  // Set by waitForQuit; the thread leaves once the request queue is empty (request mutex).
  bool _needQuit = false;
  // Requests accepted and not yet answered (main thread).
  int _asyncRefCount = 0;
  // Full path (or key) to texture; the map holds one reference to each (main thread).
  std::unordered_map<std::string, Texture2D*> _textures;
};

}  // namespace gx
