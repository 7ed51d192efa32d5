// Replacing files and directories: the target is the old version or the whole new one, never a
// mix, whatever fails; temporaries never collide and never stay.
#include "platform/win32/replacing_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "platform/win32/fault_injection.h"
#include "platform/win32/last_error.h"
#include "tests/support/test_support.h"

namespace win32 {
namespace {

using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;

std::set<std::string> Names(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(ReplacingFileTest, CommitReplacesAndAnUncommittedFileLeavesTheTargetAsItWas) {
  TempDir dir;
  WriteFile(dir.Host("t"), "old");
  {
    ReplacingFile file = ReplacingFile::Create(dir.Windows() + u"t");
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.Write("abandoned", 9));
  }
  EXPECT_EQ(Names(dir), std::set<std::string>{"t"});
  EXPECT_EQ(ReadFile(dir.Host("t")), "old");

  ReplacingFile file = ReplacingFile::CreateHost(dir.Host("t"));
  ASSERT_TRUE(file.Write("new", 3));
  EXPECT_EQ(ReadFile(dir.Host("t")), "old");  // nothing shows before the commit
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ReadFile(dir.Host("t")), "new");
  EXPECT_EQ(Names(dir), std::set<std::string>{"t"});
  EXPECT_FALSE(file.Commit());  // a committed file is done
}

TEST(ReplacingFileTest, AFailingStepRemovesTheTemporaryAndKeepsTheTarget) {
  struct Case {
    FileOperation operation;
    uint32_t error;
  } cases[] = {{FileOperation::kOpen, EACCES},
               {FileOperation::kWrite, ENOSPC},
               {FileOperation::kRename, EIO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.operation));
    TempDir dir;
    WriteFile(dir.Host("t"), "old");
    InjectedFault fault(c.operation, 1, c.error);
    ReplacingFile file = ReplacingFile::CreateHost(dir.Host("t"));
    bool done = file.IsOpen() && file.Write("new content", 11) && file.Commit();
    EXPECT_FALSE(done);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_TRUE(fault.fired());
    EXPECT_EQ(ReadFile(dir.Host("t")), "old");
    file = ReplacingFile();
    EXPECT_EQ(Names(dir), std::set<std::string>{"t"});
  }
}

TEST(ReplacingFileTest, ASwapAsideReplacesAPlainFileAndEveryFailureKeepsIt) {
  struct Case {
    int64_t failingRename;  // 0: none; 1: the old file's aside; 2: the new one's into place
    bool committed;
  } cases[] = {{0, true}, {1, false}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingRename);
    TempDir dir;
    WriteFile(dir.Host("t"), "old");
    InjectedFault fault(FileOperation::kRename, c.failingRename == 0 ? INT64_MAX : c.failingRename,
                        EIO);
    ReplacingFile file = ReplacingFile::CreateHost(dir.Host("t"));
    ASSERT_TRUE(file.Write("new", 3));
    EXPECT_EQ(file.Commit(ReplacingFile::Swap::kAside), c.committed);
    if (!c.committed) {
      EXPECT_EQ(GetLastError(), uint32_t{EIO});
    }
    EXPECT_EQ(ReadFile(dir.Host("t")), c.committed ? "new" : "old");
    EXPECT_EQ(Names(dir), std::set<std::string>{"t"});
  }

  TempDir dir;
  {
    InjectedFault count(FileOperation::kRename, INT64_MAX, EIO);
    ReplacingFile file = ReplacingFile::CreateHost(dir.Host("t"));
    ASSERT_TRUE(file.Write("first", 5));
    ASSERT_TRUE(file.Commit(ReplacingFile::Swap::kAside));
    EXPECT_EQ(count.calls(), 1);  // nothing to put aside
  }
  EXPECT_EQ(ReadFile(dir.Host("t")), "first");

  std::filesystem::create_directory(dir.Host("d"));  // only a plain file goes aside
  ReplacingFile file = ReplacingFile::CreateHost(dir.Host("d"));
  ASSERT_TRUE(file.Write("x", 1));
  EXPECT_FALSE(file.Commit(ReplacingFile::Swap::kAside));
  EXPECT_TRUE(std::filesystem::is_directory(dir.Host("d")));
  EXPECT_EQ(Names(dir), (std::set<std::string>{"d", "t"}));
}

TEST(ReplacingFileTest, InPlaceWhenAbsentWritesANewTargetItselfAndElseGoesBeside) {
  constexpr auto kInPlace = ReplacingFile::Placement::kInPlaceWhenAbsent;
  TempDir dir;
  {
    InjectedFault renames(FileOperation::kRename, INT64_MAX, EIO);
    ReplacingFile file = ReplacingFile::CreateHost(dir.Host("t"), kInPlace);
    ASSERT_TRUE(file.Write("first", 5));
    EXPECT_EQ(Names(dir), std::set<std::string>{"t"});  // no temporary name
    ASSERT_TRUE(file.Commit(ReplacingFile::Swap::kAside));
    EXPECT_EQ(renames.calls(), 0);
  }
  EXPECT_EQ(ReadFile(dir.Host("t")), "first");

  {  // a file there: written beside it and swapped in
    ReplacingFile file = ReplacingFile::CreateHost(dir.Host("t"), kInPlace);
    ASSERT_TRUE(file.Write("second", 6));
    EXPECT_EQ(ReadFile(dir.Host("t")), "first");
    ASSERT_TRUE(file.Commit(ReplacingFile::Swap::kAside));
  }
  EXPECT_EQ(ReadFile(dir.Host("t")), "second");

  std::filesystem::remove(dir.Host("t"));
  {  // a failed write leaves nothing behind
    InjectedFault fault(FileOperation::kWrite, 1, ENOSPC);
    ReplacingFile file = ReplacingFile::CreateHost(dir.Host("t"), kInPlace);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_FALSE(file.Write("lost", 4));
  }
  EXPECT_TRUE(Names(dir).empty());

  // A link is never followed: the one at the path is replaced by the new file.
  std::filesystem::create_symlink(dir.Host("elsewhere"), dir.Host("link"));
  ReplacingFile file = ReplacingFile::CreateHost(dir.Host("link"), kInPlace);
  ASSERT_TRUE(file.Write("x", 1));
  ASSERT_TRUE(file.Commit(ReplacingFile::Swap::kAside));
  EXPECT_FALSE(std::filesystem::is_symlink(dir.Host("link")));
  EXPECT_EQ(Names(dir), std::set<std::string>{"link"});
}

TEST(ReplacingFileTest, WritersOfOneTargetInManyThreadsNeverShareATemporary) {
  TempDir dir;
  std::vector<std::thread> threads;
  std::atomic<int> committed{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        std::string text(1000, static_cast<char>('a' + t));
        ReplacingFile file = ReplacingFile::CreateHost(dir.Host("t"));
        if (file.Write(text.data(), text.size()) && file.Commit()) ++committed;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(committed.load(), 400);
  std::string last = ReadFile(dir.Host("t"));
  ASSERT_EQ(last.size(), 1000u);
  EXPECT_EQ(last, std::string(1000, last[0]));  // one writer's whole text
  EXPECT_EQ(Names(dir), std::set<std::string>{"t"});
}

TEST(ReplacingFileTest, AHostPathIsTakenAsItIsBackslashIncluded) {
  TempDir dir;
  ReplacingFile file = ReplacingFile::CreateHost(dir.Host("a\\b"));
  ASSERT_TRUE(file.Write("x", 1));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(Names(dir), std::set<std::string>{"a\\b"});
}

TEST(ReplacingDirectoryTest, CommitSwapsTheDirectoryInAndFailuresKeepTheOldOne) {
  TempDir dir;
  std::filesystem::create_directory(dir.Host("out"));
  WriteFile(dir.Host("out/old"), "kept");
  {
    ReplacingDirectory staging = ReplacingDirectory::CreateHost(dir.Host("out"));
    ASSERT_TRUE(staging.IsCreated());
    WriteFile(staging.path() + "/new", "x");
    InjectedFault fault(FileOperation::kRename, 2, EIO);  // aside works, in fails
    EXPECT_FALSE(staging.Commit());
    EXPECT_EQ(GetLastError(), uint32_t{EIO});
  }
  EXPECT_EQ(Names(dir), std::set<std::string>{"out"});
  EXPECT_EQ(ReadFile(dir.Host("out/old")), "kept");

  ReplacingDirectory staging = ReplacingDirectory::CreateHost(dir.Host("out"));
  WriteFile(staging.path() + "/new", "x");
  ASSERT_TRUE(staging.Commit());
  EXPECT_EQ(Names(dir), std::set<std::string>{"out"});
  EXPECT_FALSE(test_support::Exists(dir.Host("out/old")));
  EXPECT_EQ(ReadFile(dir.Host("out/new")), "x");

  WriteFile(dir.Host("file"), "");
  EXPECT_FALSE(ReplacingDirectory::CreateHost(dir.Host("file")).IsCreated());
  EXPECT_EQ(GetLastError(), uint32_t{ENOTDIR});
}

// The directory of a build in progress is named after its process and locked by it.
TEST(ReplacingDirectoryTest, AStagingDirectoryCarriesItsProcessAndItsLock) {
  TempDir dir;
  ReplacingDirectory staging = ReplacingDirectory::CreateHost(dir.Host("out"));
  ASSERT_TRUE(staging.IsCreated());
  const std::string prefix = dir.Host(".out.new-" + std::to_string(::getpid()) + "-");
  EXPECT_EQ(staging.path().rfind(prefix, 0), 0u) << staging.path();
  EXPECT_EQ(staging.path().size(), prefix.size() + 6);
  int probe = ::open(staging.path().c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);  // held by the live object
  ::close(probe);
}

// Only what a killed build of the same target left is removed: its directory, its process
// gone, its lock free.
TEST(ReplacingDirectoryTest, RemoveStaleTakesOnlyTheDirectoriesOfGoneBuildsOfTheTarget) {
  TempDir dir;
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string dead = std::to_string(child), alive = std::to_string(::getpid());
  const struct {
    std::string name;
    const char* kind;  // "dir", "file", "link" or "locked" (a directory whose lock is held)
    bool removed;
  } kCases[] = {
      {".out.new-" + dead + "-aB3dE6", "dir", true},
      {".out.new-" + dead + "-aB3dE6-removing", "dir", true},
      {".out.new-" + alive + "-aB3dE6", "dir", false},
      {".out.new-" + dead + "-locked", "locked", false},
      {".out.new-" + dead + "-file", "file", false},
      {".out.new-" + dead + "-link", "link", false},
      {".out.new-" + dead + "-", "dir", false},
      {".out.new-aB3dE6", "dir", false},  // no process in the name
      {".out.old-aB3dE6", "dir", false},
      {".other.new-" + dead + "-aB3dE6", "dir", false},
      {"out.new-" + dead + "-aB3dE6", "dir", false},
  };
  std::filesystem::create_directory(dir.Host("elsewhere"));
  std::vector<int> locks;
  for (const auto& c : kCases) {
    const std::string path = dir.Host(c.name), kind = c.kind;
    if (kind == "file") {
      WriteFile(path, "x");
    } else if (kind == "link") {
      std::filesystem::create_directory_symlink(dir.Host("elsewhere"), path);
    } else {
      std::filesystem::create_directory(path);
      WriteFile(path + "/content", "x");
    }
    if (kind == "locked") {
      locks.push_back(::open(path.c_str(), O_RDONLY | O_DIRECTORY));
      ASSERT_EQ(::flock(locks.back(), LOCK_EX | LOCK_NB), 0);
    }
  }
  std::vector<std::string> removed = ReplacingDirectory::RemoveStaleHost(dir.Host("out"));
  std::set<std::string> expected;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        !test_support::Exists(dir.Host(c.name)) && !std::filesystem::is_symlink(dir.Host(c.name)),
        c.removed);
    if (c.removed) expected.insert(dir.Host(c.name));
  }
  EXPECT_EQ(std::set<std::string>(removed.begin(), removed.end()), expected);
  EXPECT_TRUE(test_support::Exists(dir.Host("elsewhere")));
  for (int lock : locks) ::close(lock);
}

}  // namespace
}  // namespace win32
