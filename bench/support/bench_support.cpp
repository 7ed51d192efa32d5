// The benchmark harness, over the platform's files.
#include "bench/support/bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bindings/address_pool_format.h"
#include "platform/win32/code_page.h"
#include "platform/win32/file.h"
#include "platform/win32/file_system.h"
#include "platform/win32/path.h"

namespace bench {

double CopyFloorMs(const std::string& hostPath, int runs) {
  const std::string target = hostPath + ".floor";
  // One read of the whole file into a fresh buffer and one write of it, as the pool
  // operations themselves read and write a pool.
  double ms = MedianMs(runs, [&] {
    win32::File in =
        win32::File::OpenHost(hostPath, win32::Access::kRead, win32::Disposition::kOpenExisting);
    uint64_t length = 0;
    size_t got = 0;
    if (!in.Length(&length)) std::abort();
    std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(length)]);
    if (!in.Read(bytes.get(), static_cast<size_t>(length), &got)) std::abort();
    in.Close();
    win32::File out =
        win32::File::OpenHost(target, win32::Access::kWrite, win32::Disposition::kCreateAlways);
    if (!out.Write(bytes.get(), got) || !out.Close()) std::abort();
  });
  win32::DeleteFileHost(target);
  return ms;
}

void Report(const std::string& name, double ms, double floorMs, const std::string& goal) {
  std::printf("%-40s %10.3f ms   floor %9.3f ms   ratio %6.2f   (goal %s)\n", name.c_str(), ms,
              floorMs, floorMs > 0 ? ms / floorMs : 0.0, goal.c_str());
  std::fflush(stdout);
}

std::string ScratchDirectory() {
  // Never destroyed: a static string would be destroyed before the exit handler that was
  // registered while it was being made, which would then find it empty.
  static const std::string* directory = [] {
    std::string path;
    if (!win32::CreateUniqueDirectoryHost(
            (std::filesystem::temp_directory_path() / "engine-bench-").string(), &path)) {
      std::abort();
    }
    std::atexit([] { win32::RemoveTreeHost(*directory); });
    return new std::string(path);
  }();
  return *directory;
}

void WriteInts(const std::string& hostPath, const std::vector<int32_t>& values) {
  win32::File out =
      win32::File::OpenHost(hostPath, win32::Access::kWrite, win32::Disposition::kCreateAlways);
  if (!address_pool::WriteAll(out, values) || !out.Close()) std::abort();
}

std::string AnsiDirectory(const std::string& hostPath) {
  return win32::ToCp932(win32::WindowsPath(hostPath) + u"\\");
}

std::string Hex(long value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value) & 0xFFFFFFFFul);
  return text;
}

}  // namespace bench
