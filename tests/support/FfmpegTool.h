#pragma once
// Runs the ffmpeg command-line tool, which makes the compressed fixtures of
// the decoder tests and benchmarks. Header only, so benchmarks can use it too.
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace hmtest {

// ffmpeg -nostdin -loglevel error -y ARGUMENTS..., without a shell; true when
// it ran and succeeded.
inline bool RunFfmpeg(std::vector<std::string> arguments) {
  std::vector<std::string> all = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace hmtest
