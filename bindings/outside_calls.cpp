// Wrappers of the outside exports: find, call, record the last error.
#include "bindings/outside_calls.h"

#include "bindings/joinset.h"
#include "bindings/kxcom.h"
#include "bindings/kxhlkywd.h"
#include "bindings/outside_library.h"
#include "bindings/qecom32.h"
#include "common/last_dll_error.h"
#include "platform/win32/last_error.h"

namespace bindings {
namespace {

OutsideLibrary gKxcom("libKxcom.so");
OutsideLibrary gQecom32("libQecom32.so");
OutsideLibrary gJoinset("libJoinset.so");
OutsideLibrary gKxsrch32("libKXSRCH32.so");
OutsideLibrary gKxhlkywd("libKxhlkywd.so");

// Calls the export and records the last error right after it.
template <class Fn, class... Args>
auto Call(OutsideFunction<Fn>& function, Args... args) {
  Fn* address = function.get();
  win32::SetLastError(0);
  auto result = address(args...);
  vb::RecordLastDllError();
  return result;
}

#define OUTSIDE_FUNCTION(library, name) \
  static OutsideFunction<decltype(::name)> function(library, #name)

}  // namespace

int32_t KxHanToZen(const char* source, char* destination, int32_t mode) {
  OUTSIDE_FUNCTION(gKxcom, KxHanToZen);
  return Call(function, source, destination, mode);
}
int32_t KxZenHiraToZenKata(char* text) {
  OUTSIDE_FUNCTION(gKxcom, KxZenHiraToZenKata);
  return Call(function, text);
}
int32_t KxZenLowerToZenUpper(char* text) {
  OUTSIDE_FUNCTION(gKxcom, KxZenLowerToZenUpper);
  return Call(function, text);
}
int32_t KxZenYosokuToSeion(char* text) {
  OUTSIDE_FUNCTION(gKxcom, KxZenYosokuToSeion);
  return Call(function, text);
}
int32_t KxZenDakuonToSeion(const char* source, char* destination) {
  OUTSIDE_FUNCTION(gKxcom, KxZenDakuonToSeion);
  return Call(function, source, destination);
}
int32_t KxNotAddress(const char* a, const char* b, const char* output) {
  OUTSIDE_FUNCTION(gKxcom, KxNotAddress);
  return Call(function, a, b, output);
}
int32_t KxScrambleOffPlus(const unsigned char* source, int32_t count, const char* key,
                          unsigned char* output) {
  OUTSIDE_FUNCTION(gKxcom, KxScrambleOffPlus);
  return Call(function, source, count, key, output);
}
int32_t QEKeyTableDelete(const char* source, char* destination, const char* table) {
  OUTSIDE_FUNCTION(gQecom32, QEKeyTableDelete);
  return Call(function, source, destination, table);
}
int32_t KxStdAddressX(int32_t operation, const char* directory, const char* fileList,
                      const char* separator, const char* output, const char* directory2) {
  OUTSIDE_FUNCTION(gJoinset, KxStdAddressX);
  return Call(function, operation, directory, fileList, separator, output, directory2);
}
int16_t kxbtopen(KXBTREE* tree, BTSEARCH* search, const char* indexPath) {
  OUTSIDE_FUNCTION(gKxsrch32, kxbtopen);
  return Call(function, tree, search, indexPath);
}
int16_t kxbtsrch(KXBTREE* tree, BTSEARCH* search, const char* key, const char* poolPath) {
  OUTSIDE_FUNCTION(gKxsrch32, kxbtsrch);
  return Call(function, tree, search, key, poolPath);
}
int16_t kxbtclos(BTSEARCH* search) {
  OUTSIDE_FUNCTION(gKxsrch32, kxbtclos);
  return Call(function, search);
}
int32_t HighlightKeywordA(const char* text, const char* keyword, const char* openTag,
                          const char* closeTag, char* output, int32_t* capacity) {
  OUTSIDE_FUNCTION(gKxhlkywd, HighlightKeywordA);
  return Call(function, text, keyword, openTag, closeTag, output, capacity);
}

}  // namespace bindings
