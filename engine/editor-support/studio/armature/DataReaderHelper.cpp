#include "editor-support/studio/armature/DataReaderHelper.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "editor-support/studio/armature/ArmatureData.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "host/RunLoop.h"
#include "platform/FileUtils.h"

namespace studio {

DataReaderHelper* DataReaderHelper::_dataReaderHelper = nullptr;
std::vector<std::string> DataReaderHelper::_configFileList;

namespace {

std::string basePathOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string extensionOf(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot == std::string::npos ? std::string() : path.substr(dot);
}

// The whole file, zero bytes included; empty when it cannot be read.
std::string readWholeFile(const std::string& path, const char* mode) {
  ssize_t size = 0;
  unsigned char* bytes = gx::FileUtils::getInstance()->getFileData(path, mode, &size);
  std::string content;
  if (bytes != nullptr && size > 0) content.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
  std::free(bytes);
  return content;
}

// The text up to its first zero byte, as the text decoders read it.
std::string textPart(const std::string& content) {
  const size_t zero = content.find('\0');
  return zero == std::string::npos ? content : content.substr(0, zero);
}

}  // namespace

// ---------------------------------------------------------------------------
// Life
// ---------------------------------------------------------------------------

DataReaderHelper* DataReaderHelper::getInstance() {
  if (_dataReaderHelper == nullptr) _dataReaderHelper = new DataReaderHelper();
  return _dataReaderHelper;
}

void DataReaderHelper::purge() {
  _configFileList.clear();
  DataReaderHelper* helper = _dataReaderHelper;
  _dataReaderHelper = nullptr;
  if (helper == nullptr) return;
  // The loading ends now; the helper's memory goes with the frame, since a purge may come from
  // a callback of the helper's own delivery.
  helper->shutDown();
  helper->release();
}

std::recursive_mutex& DataReaderHelper::addDataMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

DataReaderHelper::~DataReaderHelper() {
  shutDown();
  if (_dataReaderHelper == this) _dataReaderHelper = nullptr;
}

void DataReaderHelper::shutDown() {
  stopDelivery();
  if (_loaderThread) {
    {
      std::lock_guard<std::mutex> lock(_wakeMutex);
      _quitRequested = true;
      _wakeCondition.notify_one();
    }
    _loaderThread->join();
    _loaderThread.reset();
  }
  // What was decoded but never delivered still gives back what it holds, here on the main
  // thread: the targets' references and the records the loader displaced.
  for (std::unique_ptr<_DataInfo>& result : _resultQueue) disposeResult(std::move(result));
  _resultQueue.clear();
  _requestQueue.clear();
}

void DataReaderHelper::disposeResult(std::unique_ptr<_DataInfo> dataInfo) {
  for (gx::Ref* record : dataInfo->displaced) record->release();
  dataInfo->displaced.clear();
}

// ---------------------------------------------------------------------------
// The calling thread's road
// ---------------------------------------------------------------------------

void DataReaderHelper::addDataFromFile(const std::string& filePath) {
  if (std::find(_configFileList.begin(), _configFileList.end(), filePath) != _configFileList.end()) return;
  _configFileList.push_back(filePath);

  const std::string basePath = basePathOf(filePath);
  const std::string extension = extensionOf(filePath);
  std::string content;
  {
    std::lock_guard<std::mutex> lock(_fileMutex);
    content = readWholeFile(filePath, extension == ".csb" ? "rb" : "r");
  }

  _DataInfo dataInfo;
  dataInfo.configPath = filePath;
  dataInfo.basePath = basePath;
  if (extension == ".xml") {
    addDataFromCache(textPart(content), &dataInfo);
  } else if (extension == ".json" || extension == ".ExportJson") {
    addDataFromJsonCache(textPart(content), &dataInfo);
  } else if (extension == ".csb") {
    addDataFromBinaryCache(content.data(), content.size(), &dataInfo);
  }
}

// ---------------------------------------------------------------------------
// The loader thread's road
// ---------------------------------------------------------------------------

void DataReaderHelper::startLoaderThread() {
  _quitRequested = false;
  _loaderThread = std::make_unique<std::thread>(&DataReaderHelper::loadData, this);
}

void DataReaderHelper::addDataFromFileAsync(const std::string& imagePath, const std::string& plistPath,
                                            const std::string& filePath, gx::Ref* target,
                                            gx::SEL_SCHEDULE selector) {
  if (std::find(_configFileList.begin(), _configFileList.end(), filePath) != _configFileList.end()) {
    if (target != nullptr && selector != nullptr) {
      const float progress =
          _totalCount == 0 && _pendingCount == 0
              ? 1.0f
              : static_cast<float>(_totalCount - _pendingCount) / static_cast<float>(_totalCount);
      (target->*selector)(progress);
    }
    return;
  }
  _configFileList.push_back(filePath);
  const std::string basePath = basePathOf(filePath);

  if (!_loaderThread) startLoaderThread();

  if (_pendingCount == 0) startDelivery();
  ++_pendingCount;
  ++_totalCount;

  auto request = std::make_unique<_AsyncStruct>();
  request->configPath = filePath;
  request->basePath = basePath;
  request->target = target;
  request->selector = selector;
  request->autoLoadSpriteFile = ArmatureDataManager::getInstance()->isAutoLoadSpriteFile();
  request->imagePath = imagePath;
  request->plistPath = plistPath;

  const std::string extension = extensionOf(filePath);
  {
    std::lock_guard<std::mutex> lock(_fileMutex);
    const std::string fullPath = gx::FileUtils::getInstance()->fullPathForFilename(filePath);
    request->content = readWholeFile(fullPath, extension == ".csb" ? "rb" : "r");
  }
  if (extension == ".json" || extension == ".ExportJson") {
    request->configKind = JSON_CONFIG;
  } else if (extension == ".csb") {
    request->configKind = BINARY_CONFIG;
  } else {
    request->configKind = XML_CONFIG;
  }

  {
    std::lock_guard<std::mutex> lock(_requestQueueMutex);
    _requestQueue.push_back(std::move(request));
  }
  std::lock_guard<std::mutex> lock(_wakeMutex);
  _wakeCondition.notify_one();
}

void DataReaderHelper::loadData() {
  for (;;) {
    std::unique_ptr<_AsyncStruct> request;
    {
      std::lock_guard<std::mutex> lock(_requestQueueMutex);
      if (!_requestQueue.empty()) {
        request = std::move(_requestQueue.front());
        _requestQueue.pop_front();
      }
    }

    if (request == nullptr) {
      // Checked again under the wake mutex: a waker changes the queue or the flag first and
      // then signals while holding this mutex, so the signal cannot fall between the check
      // and the wait. Whatever is queued is decoded before a quit is obeyed.
      std::unique_lock<std::mutex> wake(_wakeMutex);
      bool empty;
      {
        std::lock_guard<std::mutex> lock(_requestQueueMutex);
        empty = _requestQueue.empty();
      }
      if (!empty) continue;
      if (_quitRequested) break;
      _wakeCondition.wait(wake);
      continue;
    }

    auto dataInfo = std::make_unique<_DataInfo>();
    dataInfo->configPath = request->configPath;
    dataInfo->basePath = request->basePath;
    // The result owns its request from here on; the decoders see it there.
    _AsyncStruct* job = request.get();
    dataInfo->request = std::move(request);
    switch (job->configKind) {
      case JSON_CONFIG:
        addDataFromJsonCache(textPart(job->content), dataInfo.get());
        break;
      case BINARY_CONFIG:
        addDataFromBinaryCache(job->content.data(), job->content.size(), dataInfo.get());
        break;
      default:
        addDataFromCache(textPart(job->content), dataInfo.get());
        break;
    }
    // The file's bytes are not needed any more; the request lives on until its delivery.
    std::string().swap(job->content);

    std::lock_guard<std::mutex> lock(_resultQueueMutex);
    _resultQueue.push_back(std::move(dataInfo));
  }
}

void DataReaderHelper::addDataAsyncCallBack(float /*dt*/) {
  std::unique_ptr<_DataInfo> dataInfo;
  {
    std::lock_guard<std::mutex> lock(_resultQueueMutex);
    if (_resultQueue.empty()) return;
    dataInfo = std::move(_resultQueue.front());
    _resultQueue.pop_front();
  }

  _AsyncStruct* request = dataInfo->request.get();
  ArmatureDataManager* manager = ArmatureDataManager::getInstance();
  if (!request->imagePath.empty() && !request->plistPath.empty()) {
    std::lock_guard<std::mutex> lock(_fileMutex);
    manager->addSpriteFrameFromFile(request->plistPath, request->imagePath, dataInfo->configPath);
  }
  while (!dataInfo->spriteSheetQueue.empty()) {
    const std::string sheet = dataInfo->spriteSheetQueue.front();
    {
      std::lock_guard<std::mutex> lock(_fileMutex);
      manager->addSpriteFrameFromFile(request->basePath + sheet + ".plist", request->basePath + sheet + ".png",
                                      dataInfo->configPath);
    }
    dataInfo->spriteSheetQueue.pop_front();
  }

  --_pendingCount;
  const float progress = static_cast<float>(_totalCount - _pendingCount) / static_cast<float>(_totalCount);

  // The callback may purge this helper or queue more files: the helper stays alive until the
  // delivery is done, and the delivery stops only when nothing is pending after the call.
  retain();
  gx::Ref* target = request->target;
  if (target != nullptr && request->selector != nullptr) (target->*(request->selector))(progress);
  disposeResult(std::move(dataInfo));
  if (_pendingCount == 0) {
    _totalCount = 0;
    stopDelivery();
  }
  release();
}

// The delivery is polled by the frame, not put on a scheduler: a script may swap or clear the
// director's scheduler while files are pending, and their answers must still come.
void DataReaderHelper::startDelivery() {
  if (_deliveryPoll != 0) return;
  _deliveryPoll = host::RunLoop::main().addFramePoll([this](float dt) { addDataAsyncCallBack(dt); });
}

void DataReaderHelper::stopDelivery() {
  if (_deliveryPoll == 0) return;
  host::RunLoop::main().removeFramePoll(_deliveryPoll);
  _deliveryPoll = 0;
}

bool DataReaderHelper::hasFinishedFile() {
  std::lock_guard<std::mutex> lock(_resultQueueMutex);
  return !_resultQueue.empty();
}

void DataReaderHelper::removeConfigFile(const std::string& configFile) {
  auto found = std::find(_configFileList.rbegin(), _configFileList.rend(), configFile);
  if (found != _configFileList.rend()) _configFileList.erase(std::next(found).base());
}

// ---------------------------------------------------------------------------
// Hand-overs and sprite sheets, shared by the decoders
// ---------------------------------------------------------------------------

namespace {

// One locked step: the manager takes the record and the decoder's reference is dropped.
template <class Record, class Add>
void handOverRecord(Record* record, DataReaderHelper::_DataInfo* dataInfo, Add add) {
  std::lock_guard<std::recursive_mutex> lock(DataReaderHelper::addDataMutex());
  ArmatureDataManager* manager = ArmatureDataManager::getInstance();
  (manager->*add)(record->name, record, dataInfo->configPath,
                  dataInfo->request != nullptr ? &dataInfo->displaced : nullptr);
  record->release();
}

}  // namespace

void DataReaderHelper::handOver(ArmatureData* armatureData, _DataInfo* dataInfo) {
  handOverRecord(armatureData, dataInfo,
                 static_cast<void (ArmatureDataManager::*)(const std::string&, ArmatureData*, const std::string&,
                                                           std::vector<gx::Ref*>*)>(
                     &ArmatureDataManager::addArmatureData));
}

void DataReaderHelper::handOver(AnimationData* animationData, _DataInfo* dataInfo) {
  handOverRecord(animationData, dataInfo,
                 static_cast<void (ArmatureDataManager::*)(const std::string&, AnimationData*, const std::string&,
                                                           std::vector<gx::Ref*>*)>(
                     &ArmatureDataManager::addAnimationData));
}

void DataReaderHelper::handOver(TextureData* textureData, _DataInfo* dataInfo) {
  handOverRecord(textureData, dataInfo,
                 static_cast<void (ArmatureDataManager::*)(const std::string&, TextureData*, const std::string&,
                                                           std::vector<gx::Ref*>*)>(
                     &ArmatureDataManager::addTextureData));
}

bool DataReaderHelper::autoLoadsSpriteSheets(const _DataInfo* dataInfo) {
  if (dataInfo->request != nullptr) return dataInfo->request->autoLoadSpriteFile;
  return ArmatureDataManager::getInstance()->isAutoLoadSpriteFile();
}

void DataReaderHelper::addSpriteSheet(const std::string& listedPath, _DataInfo* dataInfo, bool particleTest) {
  const size_t dot = listedPath.rfind('.');
  const std::string sheet = dot == std::string::npos ? listedPath : listedPath.substr(0, dot);
  if (dataInfo->request != nullptr) {
    dataInfo->spriteSheetQueue.push_back(sheet);
    return;
  }
  const std::string plistPath = dataInfo->basePath + sheet + ".plist";
  const std::string imagePath = dataInfo->basePath + sheet + ".png";
  if (particleTest) {
    const gx::ValueMap list = gx::FileUtils::getInstance()->getValueMapFromFile(plistPath);
    if (list.count("particleLifespan") != 0) return;
  }
  ArmatureDataManager::getInstance()->addSpriteFrameFromFile(plistPath, imagePath, dataInfo->configPath);
}

}  // namespace studio
