// The native classes the shell offers scripts through the script bridge: stand-ins of the
// closed services' classes, found by name in host::NativeClassRegistry.
//
//   <channel wrapper class>  "application:"  the distribution channel hears of an opened URL
//                                             ({openURL = url}); the class is named by the
//                                             settings, as the shell's own URL hand-over does
//   "AgentManager"           "getChannelId"  the channel id string
//   "ChatService"            "showChat:"     opens the customer-service chat for the player
//                                             described by the dictionary
#pragma once

#include "shell/ShellSettings.h"

namespace gx {

// Registers (or replaces) the classes above.
void registerShellNativeClasses(const ShellSettings& settings);

}  // namespace gx
