// A read of switches 1 to 8 through the real port layer and library against
// prncfg-sim, without the utility's process around it: over a pseudo-terminal
// paced at 9600 and at 115200 baud, and over TCP on 127.0.0.1, once through
// the port layer as the utility binds it (PortBinding) and once through
// libprncfg-port's exports (PrncfgPortOpen, a slot's record). Reports each
// read's time against the time the printer spends sending the eight replies.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <prncfg.h>
#include <prncfg_port.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ports/connection.h"
#include "ports/port_binding.h"

extern char** environ;

namespace {

// prncfg-sim started with `args`, stopped and reaped on destruction; uri() is
// what it printed after "listening ".
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    args.insert(args.begin(), PRNCFG_SIM_PATH);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int failed = posix_spawn(&pid_, PRNCFG_SIM_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (failed != 0) {
      close(out[0]);
      throw std::runtime_error("cannot start prncfg-sim");
    }
    std::string line;
    char c;
    pollfd entry{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&entry, 1, 10000) > 0 &&
           read(out[0], &c, 1) == 1) {
      line += c;
    }
    close(out[0]);
    const std::string prefix = "listening ";
    if (line.rfind(prefix, 0) != 0) {
      Stop();
      throw std::runtime_error("prncfg-sim did not say where it listens");
    }
    uri_ = line.substr(prefix.size(), line.size() - prefix.size() - 1);
  }
  ~SimProcess() { Stop(); }
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  const std::string& uri() const { return uri_; }

 private:
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  pid_t pid_ = -1;
  std::string uri_;
};

// How the benchmark reaches the port.
enum class Path { kPortLayer, kPortLibrary };

// Reads switches 1 to 8 once per iteration over `engine` and reports the
// ratio to the replies' time on the line at `baud` (0: no line speed, as
// over TCP).
void ReadLoop(benchmark::State& state, EngineHandle engine, uint32_t baud) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    MemorySwitchRecord records[8] = {};
    for (int i = 0; i < 8; ++i) records[i].number = static_cast<uint8_t>(i + 1);
    if (GetMemorySwitchSettings(engine, 8, records) != PRNCFG_OK) {
      state.SkipWithError("the read failed");
      break;
    }
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (baud > 0 && state.iterations() > 0) {
    const double wireSeconds = 8 * 11 * 10.0 / baud;
    state.counters["wire_ms"] = wireSeconds * 1000;
    state.counters["ratio"] =
        elapsed.count() / static_cast<double>(state.iterations()) / wireSeconds;
  }
}

// The sim's own URI with `suffix`, reached by `path`.
void ReadEight(benchmark::State& state, const std::vector<std::string>& simArgs,
               const std::string& suffix, uint32_t baud, Path path) {
  SimProcess sim(simArgs);
  const std::string uri = sim.uri() + suffix;
  if (path == Path::kPortLayer) {
    prncfg::host::ConnectionOptions options;
    auto connection = prncfg::host::OpenConnection(uri, options);
    prncfg::host::PortBinding binding(*connection);
    EngineHandle engine = Initialize(binding.port());
    ReadLoop(state, engine, baud);
    Finalize(&engine);
    return;
  }
  PrncfgPort* port = nullptr;
  char message[256];
  if (PrncfgPortOpen(uri.c_str(), 2000, &port, message, sizeof message) != PRNCFG_OK) {
    state.SkipWithError(message);
    return;
  }
  EngineHandle engine = Initialize(PrncfgPortRecord(port));
  ReadLoop(state, engine, baud);
  Finalize(&engine);
  PrncfgPortClose(&port);
}

// The lines the reads go over: prncfg-sim's options, the suffix for the
// sim's URI, the paced speed (0: none) and how many reads make a figure.
struct Line {
  const char* name;
  std::vector<std::string> simArgs;
  const char* suffix;
  uint32_t baud;
  int iterations;
};

const Line kLines[] = {
    {"Pty9600", {"--pty", "--baud", "9600"}, "?baud=9600", 9600, 30},
    {"Pty115200", {"--pty", "--baud", "115200"}, "?baud=115200", 115200, 200},
    {"Tcp", {"--tcp", "127.0.0.1:0"}, "", 0, 500},
};

}  // namespace

// Each line through each path, named BM_ReadEightLINE/PATH.
int main(int argc, char** argv) {
  const std::pair<const char*, Path> paths[] = {{"port_layer", Path::kPortLayer},
                                                {"port_library", Path::kPortLibrary}};
  for (const Line& line : kLines) {
    for (const auto& [pathName, path] : paths) {
      const std::string name = std::string("BM_ReadEight") + line.name + "/" + pathName;
      benchmark::RegisterBenchmark(name.c_str(),
                                   [&line, path = path](benchmark::State& state) {
                                     ReadEight(state, line.simArgs, line.suffix, line.baud, path);
                                   })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->Iterations(line.iterations);
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
