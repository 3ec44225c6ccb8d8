// Loads armature files: reads a file whole, picks the XML, JSON or binary decoder by its
// extension, and lets the decoder hand each armature, animation and texture record to the
// armature data manager. Each path loads once until it is removed. Loading runs on the calling
// thread, or the decoding runs on one loader thread while the main thread delivers one
// finished file per frame (its sprite sheets, then the caller's progress callback).
//
// Threads: the main thread makes every public call, reads the files and delivers; the loader
// thread only decodes. The request and result queues each have their own mutex; the loader
// sleeps on a condition variable and checks the request queue and the quit flag under the
// wake mutex before it waits, so no wake-up is lost. Hand-overs to the manager run under the
// add-data lock, which the manager's own operations take too. The counts, the list of loaded
// files and the delivery's frame poll belong to the main thread.
//
// The decoders read outside data: any file, however truncated or hostile, adds nothing or only
// what came before the problem, and never fails otherwise. They report nothing.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "base/Ref.h"
#include "base/RefPtr.h"
#include "base/Scheduler.h"

namespace tinyxml2 {
class XMLElement;
}

namespace studio {

class ArmatureData;
class AnimationData;
class BaseData;
class BoneData;
class CocoLoader;
class ContourData;
class DisplayData;
class FrameData;
class MovementBoneData;
class MovementData;
class TextureData;
struct stExpCocoNode;

class DataReaderHelper : public gx::Ref {
 public:
  enum ConfigType { XML_CONFIG = 0, JSON_CONFIG = 1, BINARY_CONFIG = 2 };

  // One asynchronous request, from addDataFromFileAsync until its delivery.
  struct _AsyncStruct {
    std::string configPath;  // as the caller gave it
    std::string content;     // every byte of the file
    int configKind = XML_CONFIG;
    std::string basePath;       // the file's folder, with its "/"
    gx::RefPtr<gx::Ref> target;  // held while the request lives; may be null
    gx::SEL_SCHEDULE selector = nullptr;
    bool autoLoadSpriteFile = false;  // the manager's flag when the request was made
    std::string imagePath;            // a sprite sheet to add at delivery; may be empty
    std::string plistPath;
  };

  // The reading context of one file.
  struct _DataInfo {
    std::unique_ptr<_AsyncStruct> request;     // on the loader thread; null on the calling thread
    std::deque<std::string> spriteSheetQueue;  // sheets (extension cut) left for the main thread
    float contentScale = 0.0f;
    std::string configPath;
    std::string basePath;
    float xmlVersion = 0.0f;
    float armatureVersion = 0.0f;
    // Records the loader thread displaced from the manager's registries; the main thread
    // releases them at delivery (or when the result is dropped).
    std::vector<gx::Ref*> displaced;
  };

  static DataReaderHelper* getInstance();
  // Forgets every loaded path and ends the helper's loading at once (the loader thread
  // decodes what is queued and is joined; results not delivered are dropped without
  // callbacks, their targets let go), then releases the helper.
  static void purge();

  ~DataReaderHelper() override;

  // Loads a file on the calling thread.
  void addDataFromFile(const std::string& filePath);
  // Reads the file here and queues its decoding on the loader thread; `selector` is called on
  // `target` with the progress when the file is delivered (both may be null).
  void addDataFromFileAsync(const std::string& imagePath, const std::string& plistPath,
                            const std::string& filePath, gx::Ref* target, gx::SEL_SCHEDULE selector);
  // The per-frame delivery, polled by every frame while requests are pending.
  void addDataAsyncCallBack(float dt);
  // Forgets that the path was loaded, so it can be loaded again.
  void removeConfigFile(const std::string& configFile);

  // The lock of every hand-over to the manager and of the manager's registry operations.
  // Process-wide, so the manager can take it whether or not a helper exists.
  static std::recursive_mutex& addDataMutex();

  // ---- XML form ----
  static void addDataFromCache(const std::string& content, _DataInfo* dataInfo);
  static ArmatureData* decodeArmature(tinyxml2::XMLElement* armatureXML, _DataInfo* dataInfo);
  static BoneData* decodeBone(tinyxml2::XMLElement* boneXML, tinyxml2::XMLElement* parentXML, _DataInfo* dataInfo);
  static DisplayData* decodeBoneDisplay(tinyxml2::XMLElement* displayXML, _DataInfo* dataInfo);
  static AnimationData* decodeAnimation(tinyxml2::XMLElement* animationXML, _DataInfo* dataInfo);
  static MovementData* decodeMovement(tinyxml2::XMLElement* movementXML, ArmatureData* armatureData,
                                      _DataInfo* dataInfo);
  static MovementBoneData* decodeMovementBone(tinyxml2::XMLElement* movBoneXml, tinyxml2::XMLElement* parentXml,
                                              BoneData* boneData, _DataInfo* dataInfo);
  static FrameData* decodeFrame(tinyxml2::XMLElement* frameXML, tinyxml2::XMLElement* parentFrameXml,
                                BoneData* boneData, _DataInfo* dataInfo);
  static TextureData* decodeTexture(tinyxml2::XMLElement* textureXML, _DataInfo* dataInfo);
  static ContourData* decodeContour(tinyxml2::XMLElement* contourXML, _DataInfo* dataInfo);

  // ---- JSON form ----
  static void addDataFromJsonCache(const std::string& fileContent, _DataInfo* dataInfo);
  static ArmatureData* decodeArmature(const rapidjson::Value& json, _DataInfo* dataInfo);
  static BoneData* decodeBone(const rapidjson::Value& json, _DataInfo* dataInfo);
  static DisplayData* decodeBoneDisplay(const rapidjson::Value& json, _DataInfo* dataInfo);
  static AnimationData* decodeAnimation(const rapidjson::Value& json, _DataInfo* dataInfo);
  static MovementData* decodeMovement(const rapidjson::Value& json, _DataInfo* dataInfo);
  static MovementBoneData* decodeMovementBone(const rapidjson::Value& json, _DataInfo* dataInfo);
  static FrameData* decodeFrame(const rapidjson::Value& json, _DataInfo* dataInfo);
  static TextureData* decodeTexture(const rapidjson::Value& json);
  static ContourData* decodeContour(const rapidjson::Value& json);
  static void decodeNode(BaseData* node, const rapidjson::Value& json, _DataInfo* dataInfo);

  // ---- binary form (the JSON document as CocoLoader nodes) ----
  static void addDataFromBinaryCache(const char* fileContent, size_t size, _DataInfo* dataInfo);
  static ArmatureData* decodeArmature(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);
  static BoneData* decodeBone(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);
  // Null for a display object that names no display type.
  static DisplayData* decodeBoneDisplay(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);
  static AnimationData* decodeAnimation(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);
  static MovementData* decodeMovement(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);
  static MovementBoneData* decodeMovementBone(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);
  static FrameData* decodeFrame(CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);
  static TextureData* decodeTexture(CocoLoader* cocoLoader, stExpCocoNode* cocoNode);
  static ContourData* decodeContour(CocoLoader* cocoLoader, stExpCocoNode* cocoNode);
  static void decodeNode(BaseData* node, CocoLoader* cocoLoader, stExpCocoNode* cocoNode, _DataInfo* dataInfo);

  // ---- shared by the decoders ----
  // Hands a decoded record to the manager under its name and drops the decoder's reference,
  // as one locked step on the loader thread.
  static void handOver(ArmatureData* armatureData, _DataInfo* dataInfo);
  static void handOver(AnimationData* animationData, _DataInfo* dataInfo);
  static void handOver(TextureData* textureData, _DataInfo* dataInfo);
  // The sprite sheets a JSON or binary file names, after its records; `particleTest` skips
  // property lists that describe particle systems.
  static void addSpriteSheet(const std::string& listedPath, _DataInfo* dataInfo, bool particleTest);
  // Whether the file's own sheets are loaded: the flag the request captured on the loader
  // thread, the manager's flag on the calling thread.
  static bool autoLoadsSpriteSheets(const _DataInfo* dataInfo);

  // The paths loaded or queued, in order (main thread).
  static const std::vector<std::string>& getConfigFileList() { return _configFileList; }
  // Requests not yet delivered (main thread).
  unsigned long getPendingCount() const { return _pendingCount; }
  // Whether a decoded file waits for its delivery (main thread).
  bool hasFinishedFile();
  // Whether the per-frame delivery is polled by the frame (main thread).
  bool isDeliveryScheduled() const { return _deliveryPoll != 0; }

 protected:
  DataReaderHelper() = default;

 private:
  void loadData();
  void startLoaderThread();
  void startDelivery();
  void stopDelivery();
  // Stops the delivery, joins the loader thread and drops what was not delivered; the helper
  // takes no request after it. Run by purge and by the destructor (again: nothing to do).
  void shutDown();
  // Releases what a result holds (its displaced records, its target) and frees it.
  static void disposeResult(std::unique_ptr<_DataInfo> dataInfo);

  static DataReaderHelper* _dataReaderHelper;
  static std::vector<std::string> _configFileList;

  std::condition_variable _wakeCondition;
  std::unique_ptr<std::thread> _loaderThread;  // started by the first asynchronous request
  std::mutex _wakeMutex;                       // goes with _wakeCondition; guards _quitRequested
  std::mutex _requestQueueMutex;
  std::mutex _resultQueueMutex;
  std::mutex _fileMutex;  // held on the main thread while a file is read or a sheet added
  unsigned long _pendingCount = 0;  // requests not yet delivered
  unsigned long _totalCount = 0;    // requests since the pending count last fell to 0
  bool _quitRequested = false;
  uint64_t _deliveryPoll = 0;  // the delivery's frame poll while requests are pending, else 0
  std::deque<std::unique_ptr<_AsyncStruct>> _requestQueue;
  std::deque<std::unique_ptr<_DataInfo>> _resultQueue;
};

}  // namespace studio
