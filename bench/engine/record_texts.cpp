// Reading a source into the records' keys, and their UTF-8 copies; both on all processors.
#include "bench/engine/record_texts.h"

#include "platform/win32/code_page.h"
#include "tools/mkdataset/key_text.h"
#include "tools/mkdataset/parallel.h"
#include "tools/mkdataset/source.h"
#include "tools/mkdataset/source_reader.h"

namespace engine_bench {
namespace {

constexpr size_t kChunk = 4096;

RecordTexts SizedTexts(size_t count) {
  RecordTexts texts;
  texts.headwords.resize(count);
  texts.bodies.resize(count);
  return texts;
}

}  // namespace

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

}  // namespace engine_bench
