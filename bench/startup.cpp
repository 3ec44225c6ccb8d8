// Start-up to the first frame: `gx-app samples/hello --frames 1` (headless, as the README runs
// it) beside, when LÖVE and Xvfb are installed, an empty LÖVE game that presents one frame and
// quits (in a window on a virtual X server of this program's own), and a LÖVE game whose one
// frame draws what the sample's first frame has in kind: filled rectangles, an image and text
// in two sizes. On a software rasteriser the driver generates machine code for every shader and
// state the first frame draws with, which an empty game never pays; the drawn game shows that
// cost for a peer that draws. Each run is a child process of its own, timed from fork to exit,
// with Mesa's shader cache cold (an empty folder) or warm (a folder an earlier run filled);
// rounds interleave the ways, starting with another one each round. One more run of each, warm,
// under the dynamic linker's own accounting (LD_DEBUG=files,statistics), gives the objects
// mapped before main, all objects mapped by the end, and the loader's cycles before main.
//
//   bench_startup [--rounds R] [--gx-app PATH]...
// 9 rounds by default (1 in the brief run, bench/Smoke.h); each --gx-app adds a build of the
// shell to compare (before and after a change), named by its file, in place of this build's.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SpritePeers.h"

namespace {

namespace fs = std::filesystem;
using gxbench::median;

// An empty game: one cleared frame.
const char kEmptyFrame[] = "    love.graphics.clear(0, 0, 0)\n";
// Colour fills, an image and text, as a game's title screen has them.
const char kDrawnFrame[] = R"(
    love.graphics.clear(0.5, 0.7, 0.9)
    love.graphics.setColor(0.3, 0.6, 0.2)
    love.graphics.rectangle("fill", 0, 540, 960, 100)
    love.graphics.setColor(1, 1, 1)
    love.graphics.draw(love.graphics.newImage("sprites.png"), 100, 500)
    love.graphics.setFont(love.graphics.newFont(92))
    love.graphics.print("Gem Garden", 200, 60)
    love.graphics.setFont(love.graphics.newFont(60))
    love.graphics.print("Play", 400, 300)
)";
const char kLoveConf[] = R"(
function love.conf(t)
  t.window.width = 960
  t.window.height = 640
end
)";

// Writes a LÖVE game into `game` whose one frame runs `frame` (Lua statements), presents it and
// quits; false when the folder cannot be written.
bool writeLoveGame(const fs::path& game, const char* frame) {
  std::error_code error;
  fs::create_directories(game, error);
  std::ofstream main(game / "main.lua");
  main << "function love.run()\n  return function()\n    love.event.pump()\n    love.graphics.origin()\n"
       << frame << "    love.graphics.present()\n    return 0\n  end\nend\n";
  std::ofstream conf(game / "conf.lua");
  conf << kLoveConf;
  return main.good() && conf.good();
}

struct Way {
  const char* name;
  std::vector<std::string> arguments;  // the program and its arguments
  bool needsDisplay;
};

struct Run {
  double seconds = -1;  // fork to exit
  double cpuSeconds = 0;  // the child's user and system time, all its threads
};

// Runs `way` with `environment` added and its output thrown away.
Run runOnce(const Way& way, const std::vector<std::string>& environment) {
  const double start = gxbench::wallSeconds();
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : way.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec * 1e-6; };
  return {gxbench::wallSeconds() - start, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// Xvfb on a display it picks; its pid and display, or pid 0 when it does not start.
struct VirtualDisplay {
  pid_t pid = 0;
  std::string display;
};

VirtualDisplay startVirtualDisplay() {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, STDOUT_FILENO);
    dup2(quiet, STDERR_FILENO);
    const std::string fd = std::to_string(pipeEnds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeEnds[1]);
  char number[32] = {};
  const ssize_t got = child > 0 ? read(pipeEnds[0], number, sizeof number - 1) : -1;
  close(pipeEnds[0]);
  if (got <= 0) {
    if (child > 0) kill(child, SIGTERM), waitpid(child, nullptr, 0);
    return {};
  }
  return {child, ":" + std::string(number, std::strcspn(number, "\n"))};
}

// What the dynamic linker reports of one run.
struct LoaderFigures {
  int objectsAtStart = 0;  // mapped before control reached the program
  int objectsAtEnd = 0;    // mapped by the end of the run (drivers and modules opened since)
  double cycles = 0;       // the loader's start-up, before the program's main
};

LoaderFigures loaderFigures(const Way& way, std::vector<std::string> environment, const fs::path& folder) {
  const fs::path prefix = folder / "loader";
  environment.push_back("LD_DEBUG=files,statistics");
  environment.push_back("LD_DEBUG_OUTPUT=" + prefix.string());
  LoaderFigures figures;
  if (runOnce(way, environment).seconds < 0) return figures;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("loader.", 0) != 0) continue;
    std::ifstream lines(entry.path());
    bool started = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("generating link map") != std::string::npos) {
        ++figures.objectsAtEnd;
        if (!started) ++figures.objectsAtStart;
      }
      if (line.find("transferring control") != std::string::npos) started = true;
      const size_t total = line.find("total startup time in dynamic loader:");
      if (total != std::string::npos && figures.cycles == 0)
        figures.cycles = std::atof(line.c_str() + total + std::strlen("total startup time in dynamic loader:"));
    }
    fs::remove(entry.path());
  }
  return figures;
}

std::string range(const std::vector<double>& values, double scale, const char* format) {
  if (values.empty()) return "-";
  char text[96];
  const std::string pattern = std::string(format) + " [" + format + "-" + format + "]";
  std::snprintf(text, sizeof text, pattern.c_str(), median(values) * scale,
                *std::min_element(values.begin(), values.end()) * scale,
                *std::max_element(values.begin(), values.end()) * scale);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = gxbench::fullOrBrief(9, 1);
  std::vector<std::string> apps;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--gx-app") apps.emplace_back(argv[i + 1]);
  }
  if (apps.empty()) apps.emplace_back(GX_APP_PATH);
  std::error_code error;
  const fs::path folder = fs::temp_directory_path(error) / ("gx_bench_startup_" + std::to_string(getpid()));
  const bool haveEmpty = writeLoveGame(folder / "love", kEmptyFrame);
  const bool haveDrawn = writeLoveGame(folder / "love-drawn", kDrawnFrame) &&
                         fs::copy_file(GX_SOURCE_DIR "/samples/hello/res/sprites.png",
                                       folder / "love-drawn" / "sprites.png", error);

  std::vector<std::string> names;  // kept here: the ways point into them
  for (const std::string& app : apps) names.push_back(fs::path(app).filename().string());
  std::vector<Way> ways;
  for (size_t app = 0; app < apps.size(); ++app)
    ways.push_back({names[app].c_str(), {apps[app], GX_SOURCE_DIR "/samples/hello", "--frames", "1"}, false});
  VirtualDisplay display;
  if (gxbench::onPath("love") && gxbench::onPath("Xvfb")) display = startVirtualDisplay();
  if (display.pid != 0) {
    if (haveEmpty) ways.push_back({"love", {"love", (folder / "love").string()}, true});
    if (haveDrawn) ways.push_back({"love-drawn", {"love", (folder / "love-drawn").string()}, true});
    if (!haveEmpty || !haveDrawn)
      std::fprintf(stderr, "startup: a LÖVE game could not be written in %s\n", folder.c_str());
  } else {
    std::fprintf(stderr, "startup: love or Xvfb is missing or does not start; LÖVE is left out\n");
  }

  // seconds[way][cold or warm][round]
  std::vector<std::vector<std::vector<Run>>> runs(ways.size(), std::vector<std::vector<Run>>(2));
  const double loadBefore = gxbench::loadAverage();
  for (int round = 0; round < rounds; ++round) {
    for (size_t step = 0; step < ways.size(); ++step) {
      const size_t way = (static_cast<size_t>(round) + step) % ways.size();
      const fs::path cache = folder / ("cache-" + std::to_string(round) + "-" + std::to_string(way));
      std::vector<std::string> environment = {"MESA_SHADER_CACHE_DIR=" + cache.string()};
      if (ways[way].needsDisplay) environment.push_back("DISPLAY=" + display.display);
      for (int warm = 0; warm < 2; ++warm) {
        const Run run = runOnce(ways[way], environment);
        if (run.seconds < 0) {
          std::fprintf(stderr, "startup: a run of %s failed\n", ways[way].name);
          return 1;
        }
        runs[way][static_cast<size_t>(warm)].push_back(run);
      }
      fs::remove_all(cache, error);
    }
    std::fprintf(stderr, "startup: round %d of %d done\n", round + 1, rounds);
  }
  std::vector<LoaderFigures> loader;
  for (const Way& way : ways) {
    std::vector<std::string> environment = {"MESA_SHADER_CACHE_DIR=" + (folder / "cache-loader").string()};
    if (way.needsDisplay) environment.push_back("DISPLAY=" + display.display);
    runOnce(way, environment);  // fills the cache
    loader.push_back(loaderFigures(way, environment, folder));
  }
  if (display.pid != 0) {
    kill(display.pid, SIGTERM);
    waitpid(display.pid, nullptr, 0);
  }
  fs::remove_all(folder, error);

  std::printf("Start-up to the first frame, fork to exit: median [lowest-highest] of %d interleaved rounds\n"
              "(load average %.1f before, %.1f after); CPU is the child's user and system time, all threads\n",
              rounds, loadBefore, gxbench::loadAverage());
  std::printf("%-14s %26s %26s %26s %26s | %8s %8s %12s\n", "", "cold ms", "warm ms", "cold CPU ms", "warm CPU ms",
              "objects", "at end", "loader Mcyc");
  auto field = [&](size_t way, int warm, bool cpu) {
    std::vector<double> values;
    for (const Run& run : runs[way][static_cast<size_t>(warm)]) values.push_back(cpu ? run.cpuSeconds : run.seconds);
    return values;
  };
  for (size_t way = 0; way < ways.size(); ++way) {
    std::printf("%-14s %26s %26s %26s %26s | %8d %8d %12.1f\n", ways[way].name,
                range(field(way, 0, false), 1e3, "%.0f").c_str(), range(field(way, 1, false), 1e3, "%.0f").c_str(),
                range(field(way, 0, true), 1e3, "%.0f").c_str(), range(field(way, 1, true), 1e3, "%.0f").c_str(),
                loader[way].objectsAtStart, loader[way].objectsAtEnd, loader[way].cycles / 1e6);
  }
  for (size_t love = apps.size(); display.pid != 0 && love < ways.size(); ++love) {
    for (size_t app = 0; app < apps.size(); ++app) {
      for (int warm = 0; warm < 2; ++warm) {
        std::printf("%s/%s %s: %s\n", ways[app].name, ways[love].name, warm ? "warm" : "cold",
                    range(gxbench::roundRatios(field(app, warm, false), field(love, warm, false)), 1, "%.2fx").c_str());
      }
    }
  }
  return 0;
}
