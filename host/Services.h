// Stand-ins for the closed platform services the shell starts: the channel framework (login
// and payment plug-ins behind one agent manager), a game-analytics service, a customer-service
// chat service and the distribution channel's URL handler. Each records the calls it gets and
// answers as the shell expects; nothing leaves the machine and nothing is logged (the values
// handed over are credentials).
#pragma once

#include <string>
#include <vector>

#include "host/Application.h"

namespace agentsdk {
namespace framework {

class AgentManager {
 public:
  static AgentManager* getInstance();

  void init(const std::string& appKey, const std::string& appSecret, const std::string& privateKey,
            const std::string& loginServer);
  void loadAllPlugins();
  // The distribution channel this build belongs to; "000000" (the local stand-in) here.
  std::string getChannelId() const;

  // What the shell did, by call name, in order ("init", "loadAllPlugins", "getChannelId").
  const std::vector<std::string>& calls() const { return calls_; }
  const std::string& appKey() const { return appKey_; }
  const std::string& appSecret() const { return appSecret_; }
  const std::string& privateKey() const { return privateKey_; }
  const std::string& loginServer() const { return loginServer_; }
  bool pluginsLoaded() const { return pluginsLoaded_; }
  void reset();

 private:
  mutable std::vector<std::string> calls_;
  std::string appKey_, appSecret_, privateKey_, loginServer_;  // credentials, kept for tests only
  bool pluginsLoaded_ = false;
};

}  // namespace framework
}  // namespace agentsdk

namespace host {

// The game-analytics service.
class AnalyticsService {
 public:
  static AnalyticsService& shared();

  void start(const std::string& appId, const std::string& channelId);
  void setDeviceToken(const std::string& token);
  // A push message, or the launch options when the application starts.
  void handlePushMessage(const Dictionary& message);

  const std::vector<std::string>& calls() const { return calls_; }
  const std::string& appId() const { return appId_; }
  const std::string& channelId() const { return channelId_; }
  const std::string& deviceToken() const { return deviceToken_; }
  const std::vector<Dictionary>& pushMessages() const { return pushMessages_; }
  void reset();

 private:
  std::vector<std::string> calls_;
  std::string appId_, channelId_, deviceToken_;
  std::vector<Dictionary> pushMessages_;
};

// The customer-service chat service.
class ChatService {
 public:
  static ChatService& shared();

  void init(const std::string& appKey);
  // The chat screen a script opens for the player; recorded.
  void showChat(const Dictionary& player);

  const std::vector<std::string>& calls() const { return calls_; }
  const std::string& appKey() const { return appKey_; }
  // The player information of each chat opened, in order.
  const std::vector<Dictionary>& players() const { return players_; }
  void reset();

 private:
  std::vector<std::string> calls_;
  std::string appKey_;
  std::vector<Dictionary> players_;
};

// The distribution channel's platform class, found by name, that answers the selector
// "application" with a dictionary holding an opened URL under "openURL".
class ChannelPlatform {
 public:
  static ChannelPlatform& shared();

  // The class name the channel's plug-in registers; calls to other names find no class.
  void setClassName(const std::string& name) { className_ = name; }
  // Performs `selector` of class `className` with `arguments`; false when there is no such
  // class or selector.
  bool perform(const std::string& className, const std::string& selector, const Dictionary& arguments);

  const std::vector<Dictionary>& handled() const { return handled_; }
  void reset();

 private:
  std::string className_ = "ChannelWrapper";
  std::vector<Dictionary> handled_;
};

}  // namespace host
