/*
 * Keeps what is handed to four process-wide service objects, each built on first use and returned
 * by the same accessor ever after. Keys, ids and tokens hold the latest value only, while call
 * names, push messages, chat players and handled arguments pile up in order until a reset.
 */
#include "host/Services.h"

namespace agentsdk {
namespace framework {

AgentManager* AgentManager::getInstance() {
  static AgentManager manager;
  return &manager;
}

void AgentManager::init(const std::string& appKey, const std::string& appSecret,
                        const std::string& privateKey, const std::string& loginServer) {
  calls_.push_back("init");
  appKey_ = appKey;
  appSecret_ = appSecret;
  privateKey_ = privateKey;
  loginServer_ = loginServer;
}

void AgentManager::loadAllPlugins() {
  calls_.push_back("loadAllPlugins");
  pluginsLoaded_ = true;
}

// Asking is recorded too, which is why calls_ is mutable.
std::string AgentManager::getChannelId() const {
  calls_.push_back("getChannelId");
  return "000000";
}

// Assigns a fresh object over the old one, so pointers from getInstance() stay good.
void AgentManager::reset() {
  *this = AgentManager();
}

}  // namespace framework
}  // namespace agentsdk

namespace host {

AnalyticsService& AnalyticsService::shared() {
  static AnalyticsService service;
  return service;
}

void AnalyticsService::start(const std::string& appId, const std::string& channelId) {
  calls_.push_back("start");
  appId_ = appId;
  channelId_ = channelId;
}

void AnalyticsService::setDeviceToken(const std::string& token) {
  calls_.push_back("setDeviceToken");
  deviceToken_ = token;
}

void AnalyticsService::handlePushMessage(const Dictionary& message) {
  calls_.push_back("handlePushMessage");
  pushMessages_.push_back(message);
}

void AnalyticsService::reset() {
  *this = AnalyticsService();
}

ChatService& ChatService::shared() {
  static ChatService service;
  return service;
}

void ChatService::init(const std::string& appKey) {
  calls_.push_back("init");
  appKey_ = appKey;
}

void ChatService::showChat(const Dictionary& player) {
  calls_.push_back("showChat");
  players_.push_back(player);
}

void ChatService::reset() {
  *this = ChatService();
}

ChannelPlatform& ChannelPlatform::shared() {
  static ChannelPlatform platform;
  return platform;
}

// Only a match on both names is recorded: with the default "ChannelWrapper", the selector
// "application" stores the arguments, and any other returns false and leaves no trace.
bool ChannelPlatform::perform(const std::string& className, const std::string& selector,
                              const Dictionary& arguments) {
  if (className != className_ || selector != "application") return false;
  handled_.push_back(arguments);
  return true;
}

// The class name falls back to its default too, so a name set earlier must be set again.
void ChannelPlatform::reset() {
  *this = ChannelPlatform();
}

}  // namespace host
