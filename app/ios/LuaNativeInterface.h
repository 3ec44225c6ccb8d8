// The shell's own additions to the script's world, installed once at start-up before
// "src/main.lua" runs: the JSON modules ("cjson", "cjson.safe", loaded on require), the Lua
// modules of the channel framework and the analytics service, and five global functions:
//   GetDeviceId()            -> 32 upper-case hexadecimal characters naming this machine and game
//   OnFeedback(address, userName, nickname, job, age)  opens the customer-service chat
//   UTF8strlen(s)            -> the number of UTF-8 characters, or nil on a bad lead byte
//   UTF8strncpy(s [, n])     -> the first n characters, or nil on a bad lead byte
//   UTF8toGBK(s)             -> s with every byte outside "&".."z" (and < > [ \ ] ^ _ `) as %XX
#pragma once

#include <string>

#include <lua.hpp>

// Installs everything above into the state.
void RegisterLNI(lua_State* L);

namespace shell {

// The identifier "GetDeviceId" answers for a machine id and a game name: a keyed hash, so
// the machine id itself never reaches the game, and two games on one machine get unrelated
// identifiers.
std::string deviceIdFor(const std::string& machineId, const std::string& gameName);
// This machine's id (/etc/machine-id, else /var/lib/dbus/machine-id); empty when it has none.
std::string machineId();

}  // namespace shell
