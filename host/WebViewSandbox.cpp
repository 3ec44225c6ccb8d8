#include "host/WebViewSandbox.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace host {

namespace {

// A sandbox that has not answered by then counts as one that cannot start.
constexpr std::chrono::seconds kSandboxPatience{10};
// What is kept of the probe's error output: its first line names the failure.
constexpr size_t kMaxSandboxMessage = 512;

// The browser launches a page's process in a fresh root of its own: the namespaces below, the
// system folders it binds with no fallback (bubblewrap refuses to start where one is missing, as
// /sys is in many containers), and a system-call filter. The probe asks for the same, and binds
// /usr and the library folders where they exist so that it can run a program of /usr in there.
const char* const kSandboxNamespaces[] = {"--unshare-uts", "--unshare-pid", "--unshare-net"};
const char* const kSandboxProgramFolders[] = {"/usr", "/lib", "/lib64"};
const char* const kSandboxRequiredFolders[] = {"/etc",     "/sys/block",  "/sys/bus", "/sys/class",
                                               "/sys/dev", "/sys/devices"};
// The file of the local time zone, which the browser binds by the path its link resolves to.
constexpr const char* kLocalTimeLink = "/etc/localtime";
// Where the probe finds its system-call filter.
constexpr int kFilterDescriptor = 3;

struct SandboxProbeResult {
  bool starts = false;
  std::string why;
};

// The probe's first line of error output, read until it ends or the deadline passes (false).
bool readProbeFirstLine(int fd, std::chrono::steady_clock::time_point deadline, std::string& line) {
  std::string output;
  char buffer[256];
  for (;;) {
    using std::chrono::milliseconds;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd readable{fd, POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // every writer closed it: the sandbox has ended
    if (output.size() < kMaxSandboxMessage) output.append(buffer, static_cast<size_t>(got));
  }
  line = output.substr(0, output.find('\n'));
  return true;
}

// The arguments of the probe, after the program's name.
std::vector<std::string> sandboxArguments() {
  std::vector<std::string> arguments{"--die-with-parent"};
  arguments.insert(arguments.end(), std::begin(kSandboxNamespaces), std::end(kSandboxNamespaces));
  for (const char* folder : kSandboxProgramFolders) arguments.insert(arguments.end(), {"--ro-bind-try", folder, folder});
  arguments.insert(arguments.end(), {"--dev", "/dev", "--proc", "/proc", "--tmpfs", "/tmp"});
  for (const char* folder : kSandboxRequiredFolders) arguments.insert(arguments.end(), {"--ro-bind", folder, folder});
  char zone[PATH_MAX];
  if (realpath(kLocalTimeLink, zone) != nullptr) arguments.insert(arguments.end(), {"--ro-bind", zone, zone});
  arguments.insert(arguments.end(), {"--seccomp", std::to_string(kFilterDescriptor)});
  // Inside, a program that is there wherever the sandbox is, and does nothing.
  arguments.insert(arguments.end(), {kBubblewrapPath, "--version"});
  return arguments;
}

// A pipe that holds a system-call filter allowing every call, installed by the probe where the
// browser installs its own: what can fail is installing one at all (a kernel or a container
// without system-call filters). The reading end, or -1.
int allowingFilter() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  const sock_filter allowAll[] = {BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW)};
  const bool written = write(ends[1], allowAll, sizeof allowAll) == static_cast<ssize_t>(sizeof allowAll);
  close(ends[1]);
  if (!written) {
    close(ends[0]);
    return -1;
  }
  return ends[0];
}

SandboxProbeResult runSandboxProbe(const std::string& program) {
  const std::vector<std::string> arguments = sandboxArguments();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const int filter = allowingFilter();
  if (filter < 0) return {false, "no pipe to try the sandbox with"};
  int errors[2];
  if (pipe2(errors, O_CLOEXEC) != 0) {
    close(filter);
    return {false, "no pipe to try the sandbox with"};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  posix_spawn_file_actions_adddup2(&actions, filter, kFilterDescriptor);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(errors[1]);
  close(filter);
  if (spawned != 0) {
    close(errors[0]);
    return {false, program + " does not run"};
  }

  std::string message;
  const bool ended = readProbeFirstLine(errors[0], std::chrono::steady_clock::now() + kSandboxPatience, message);
  close(errors[0]);
  if (!ended) kill(child, SIGKILL);  // ours, started above
  int status = 0;
  pid_t waited = 0;
  do {
    waited = waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (!ended) return {false, program + " did not answer"};
  if (waited != child) return {false, "the end of " + program + " was not seen"};  // reaped elsewhere
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {true, ""};
  if (message.empty()) {
    message = program + (WIFEXITED(status) ? " ended with status " + std::to_string(WEXITSTATUS(status))
                                           : " was stopped by signal " + std::to_string(WTERMSIG(status)));
  }
  return {false, message};
}

}  // namespace

bool webViewSandboxStarts(std::string& why) {
  const char* chosen = std::getenv(kSandboxProbeVariable);
  std::string program = chosen != nullptr && chosen[0] != '\0' ? chosen : "";
  if (program.empty()) {
    if (access(kBubblewrapPath, X_OK) != 0) return true;  // no sandbox: the pages run without one
    program = kBubblewrapPath;
  }
  static std::map<std::string, SandboxProbeResult> tried;
  auto result = tried.find(program);
  if (result == tried.end()) result = tried.emplace(program, runSandboxProbe(program)).first;
  if (!result->second.starts) why = "the sandbox of its pages cannot start here (" + result->second.why + ")";
  return result->second.starts;
}

}  // namespace host
