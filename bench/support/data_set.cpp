// Child processes by posix_spawn, the source read through mkdataset's reader, the index through
// the engine's own writer.
#include "bench/support/data_set.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "outside/fulltext/index_writer.h"
#include "platform/win32/code_page.h"
#include "platform/win32/file_system.h"
#include "platform/win32/mapped_file.h"
#include "tools/mkdataset/key_text.h"
#include "tools/mkdataset/parallel.h"
#include "tools/mkdataset/source.h"
#include "tools/mkdataset/source_reader.h"

extern char** environ;

namespace bench {
namespace {

constexpr size_t kChunk = 4096;

RecordTexts SizedTexts(size_t count) {
  RecordTexts texts;
  texts.headwords.resize(count);
  texts.bodies.resize(count);
  return texts;
}

}  // namespace

DataSetPaths DataSetIn(const std::string& root) {
  DataSetPaths paths;
  paths.root = root;
  paths.set = root + "/set";
  paths.source = root + "/set.jsonl";
  paths.indexDir = paths.set + "/wout/tsr/zen";
  paths.tessara = paths.indexDir + "/" + fulltext::IndexWriter::FileName("tessara");
  paths.listDir = paths.set + "/wout/LST";
  paths.bookTable = paths.set + "/wout/Rec.tbl";
  return paths;
}

bool HasDataSet(const DataSetPaths& paths) {
  bool set = win32::FileExistsHost(paths.tessara);
  bool source = win32::FileExistsHost(paths.source);
  if (set != source) {
    throw Error("only one of " + paths.set + " and " + paths.source +
                " is there; remove it to build both anew");
  }
  return set;
}

void MakeDataSet(const std::string& mkdatasetPath, const DataSetPaths& paths, size_t records) {
  RunProgram({mkdatasetPath, "--synthetic", std::to_string(records), "--seed", "1", "--content-key",
              "Bench123", paths.set});
}

std::string RunProgram(const std::vector<std::string>& args, bool capture) {
  int out[2] = {-1, -1};
  if (capture && ::pipe(out) != 0) throw Error("cannot make a pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture) {
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
  }
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& arg : copy) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  int error = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  std::string text;
  if (capture) {
    ::close(out[1]);
    if (error == 0) {
      char buffer[4096];
      ssize_t got;
      while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, size_t(got));
    }
    ::close(out[0]);
  }
  if (error != 0) throw Error("cannot run " + args[0] + ": " + std::strerror(error));
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw Error("waiting for " + args[0] + ": " + std::strerror(errno));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw Error(args[0] + " failed (wait status " + std::to_string(status) + ")");
  }
  return text;
}

RecordTexts ReadRecordTexts(const std::string& hostPath) {
  mkdataset::Source source = mkdataset::ReadSource(hostPath);
  std::vector<const mkdataset::Record*> records = mkdataset::DataSetOrder(source);
  RecordTexts texts = SizedTexts(records.size());
  mkdataset::ParallelFor(records.size(), kChunk, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      texts.headwords[i] = mkdataset::NormaliseText(records[i]->headword);
      texts.bodies[i] = mkdataset::BodyText(records[i]->body);
    }
  });
  return texts;
}

RecordTexts ToUtf8Texts(const RecordTexts& sjis) {
  RecordTexts texts = SizedTexts(sjis.size());
  mkdataset::ParallelFor(sjis.size(), kChunk, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      texts.headwords[i] = win32::ToUtf8(win32::FromCp932(sjis.headwords[i]));
      texts.bodies[i] = win32::ToUtf8(win32::FromCp932(sjis.bodies[i]));
    }
  });
  return texts;
}

double BuildTessara(const RecordTexts& sjis, const std::string& hostPath) {
  auto start = std::chrono::steady_clock::now();
  fulltext::IndexWriter writer(2);
  std::string error;
  for (size_t i = 0; i < sjis.size(); ++i) {
    if (!writer.Add(static_cast<int32_t>(i + 1),
                    {{sjis.headwords[i], sjis.bodies[i]}, {sjis.headwords[i]}}, &error)) {
      throw Error("cannot index record " + std::to_string(i + 1) + ": " + error);
    }
  }
  if (!writer.Write(hostPath, &error)) throw Error("cannot write " + hostPath + ": " + error);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

bool SameBytes(const std::string& a, const std::string& b) {
  win32::MappedFile ma = win32::MappedFile::OpenHost(a);
  win32::MappedFile mb = win32::MappedFile::OpenHost(b);
  return ma.data() != nullptr && mb.data() != nullptr && ma.size() == mb.size() &&
         std::memcmp(ma.data(), mb.data(), ma.size()) == 0;
}

}  // namespace bench
