// The builder stopped in the middle of a build: by SIGINT, SIGTERM or SIGHUP it removes what it
// left beside OUTDIR (its staging directory, the temporary file of the source copy) and ends by
// the signal, OUTDIR as it was; killed outright, it leaves its staging directory, which the next
// build beside the same OUTDIR removes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

Names Entries(const std::string& path) {
  Names names;
  for (const auto& entry : fs::directory_iterator(path)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The entry of `path` whose name begins with `prefix`, or "".
std::string EntryStartingWith(const std::string& path, const std::string& prefix) {
  for (const std::string& name : Entries(path)) {
    if (name.rfind(prefix, 0) == 0) return name;
  }
  return "";
}

// A run of mkdataset in `dir` with `arguments`, its standard error in the file "stderr".
class BuilderRun {
 public:
  BuilderRun(const test_support::TempDir& dir, std::vector<std::string> arguments) : dir_(dir) {
    std::string program = test_support::BuildProgram("mkdataset");
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string errors = dir.Host("stderr");
    pid_ = ::fork();
    if (pid_ == 0) {
      int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0 || ::chdir(dir.path().c_str()) != 0 || ::dup2(fd, 2) < 0) ::_exit(126);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }
  pid_t pid() const { return pid_; }
  // Waits until an entry of the directory begins with `prefix` (true), or the run has ended.
  bool WaitFor(const std::string& prefix) {
    while (EntryStartingWith(dir_.path(), prefix).empty()) {
      if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
        ended_ = true;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
  }
  int Wait() {
    if (!ended_) ::waitpid(pid_, &status_, 0);
    ended_ = true;
    return status_;
  }
  std::string Errors() const { return test_support::ReadFile(dir_.Host("stderr")); }

 private:
  const test_support::TempDir& dir_;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

// A build that runs some seconds and copies its source at the end.
std::vector<std::string> LongBuild() {
  return {"--synthetic", "100000", "--content-key", "Test1234", "out"};
}

// An earlier data set at OUTDIR.
void WriteOldDataSet(const test_support::TempDir& dir) {
  fs::create_directory(dir.Host("out"));
  test_support::WriteFile(dir.Host("out/old"), "kept");
  test_support::WriteFile(dir.Host("out.jsonl"), "old source");
}

TEST(MkdatasetInterruption, AStopSignalRemovesTheUnfinishedWorkAndKeepsTheOldDataSet) {
  const struct {
    int signal;
    const char* during;  // what the build has begun when the signal comes
  } kCases[] = {
      {SIGINT, ".out.new-"},  // the staging directory
      {SIGTERM, ".out.new-"},
      {SIGHUP, "out.jsonl.tmp"},  // the temporary file of the source copy, at the end
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.signal);
    test_support::TempDir dir;
    WriteOldDataSet(dir);
    BuilderRun run(dir, LongBuild());
    ASSERT_TRUE(run.WaitFor(c.during)) << run.Errors();
    ::kill(run.pid(), c.signal);
    int status = run.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_EQ(run.Errors(), std::string("\nmkdataset: stopped by SIG") + sigabbrev_np(c.signal) +
                                "; the unfinished data set is removed, OUTDIR is as it was\n");
    EXPECT_EQ(Entries(dir.path()), (Names{"out", "out.jsonl", "stderr"}));
    EXPECT_EQ(Entries(dir.Host("out")), Names{"old"});
    EXPECT_EQ(test_support::ReadFile(dir.Host("out.jsonl")), "old source");
  }
}

TEST(MkdatasetInterruption, TheNextBuildRemovesWhatAKilledBuildLeft) {
  test_support::TempDir dir;
  WriteOldDataSet(dir);
  BuilderRun killed(dir, LongBuild());
  ASSERT_TRUE(killed.WaitFor(".out.new-"));
  const std::string left = EntryStartingWith(dir.path(), ".out.new-");
  ::kill(killed.pid(), SIGKILL);
  killed.Wait();
  ASSERT_TRUE(test_support::Exists(dir.Host(left)));
  // A build of this process's own (alive) beside it, and another OUTDIR's.
  const std::string live = ".out.new-" + std::to_string(::getpid()) + "-abcdef";
  const std::string other = ".other.new-" + std::to_string(killed.pid()) + "-abcdef";
  fs::create_directory(dir.Host(live));
  fs::create_directory(dir.Host(other));

  test_support::WriteFile(dir.Host("src.jsonl"),
                          R"({"book": 1, "headword": "頭痛", "body": "<P>ずつう</P>"})"
                          "\n");
  BuilderRun next(dir, {"--content-key", "Test1234", "src.jsonl", "out"});
  int status = next.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << next.Errors();
  EXPECT_EQ(next.Errors(), "mkdataset: removed ./" + left + ", left by a build that was killed\n");
  EXPECT_EQ(Entries(dir.path()), (Names{"out", "out.jsonl", "src.jsonl", "stderr", live, other}));
  EXPECT_TRUE(test_support::Exists(dir.Host("out/wout/Rec.tbl")));
}

}  // namespace
