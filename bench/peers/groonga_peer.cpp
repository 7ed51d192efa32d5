// Groonga through its C API: the schema and the searches as commands sent to an in-process
// context, the records loaded with grn_table_add and grn_obj_set_value. The select output is
// the JSON body [[[count],[["_id","UInt32"]],[id],...]], read with a small scanner.
#include "bench/peers/groonga_peer.h"

#include <groonga.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "platform/win32/code_page.h"
#include "platform/win32/file_system.h"

namespace peers_bench {
namespace {

constexpr const char* kSchema[] = {
    "table_create Records TABLE_NO_KEY",
    "column_create Records headword COLUMN_SCALAR Text",
    "column_create Records body COLUMN_SCALAR Text",
    "column_create Records book COLUMN_SCALAR UInt8",
};
constexpr const char* kIndex[] = {
    "table_create Terms TABLE_PAT_KEY ShortText --default_tokenizer TokenBigram",
    "column_create Terms record_index COLUMN_INDEX|WITH_POSITION|WITH_SECTION Records "
    "headword,body",
    "table_create Books TABLE_HASH_KEY UInt8",
    "column_create Books record_book COLUMN_INDEX Records book",
};
constexpr const char* kSelectOptions =
    " --output_columns _id --cache no --match_escalation_threshold -1";
// Groonga's hits come in record order unless an OR adds a second word's hits after the
// first's; only then is the result sorted (and the check proves the order every time).
constexpr const char* kSortOption = " --sort_keys _id";

void InitialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (grn_init() != GRN_SUCCESS) throw BenchError("Groonga: grn_init failed");
    std::atexit([] { grn_fin(); });
  });
}

// The text as one argument of a command: in single quotes, with ' and \ escaped.
std::string Argument(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// The key as a phrase of the query syntax: in double quotes, with " and \ escaped.
std::string Phrase(const std::string& sjisKey) {
  std::string phrase = "\"";
  for (char c : win32::ToUtf8(win32::FromCp932(sjisKey))) {
    if (c == '"' || c == '\\') phrase += '\\';
    phrase += c;
  }
  return phrase + "\"";
}

// (word 1 op word 2) op word 3; words side by side are ANDed.
std::string QueryText(const Query& query) {
  std::string text = Phrase(query.keys[0]);
  for (size_t w = 1; w < query.keys.size(); ++w) {
    bool isAnd = query.operators.size() >= w && query.operators[w - 1] == "AND";
    text = "(" + text + (isAnd ? " " : " OR ") + Phrase(query.keys[w]) + ")";
  }
  return text;
}

// Reads the unsigned number at `text[*at]`, moving past it; false when there is none.
bool ReadNumber(const std::string& text, size_t* at, int64_t* value) {
  size_t i = *at;
  int64_t n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') n = n * 10 + (text[i++] - '0');
  if (i == *at) return false;
  *at = i;
  *value = n;
  return true;
}

}  // namespace

struct GroongaPeer::Context {
  grn_ctx ctx;
  grn_obj* db = nullptr;
  bool ownsDb = true;  // false for a context that uses another context's database

  Context() {
    InitialiseOnce();
    if (grn_ctx_init(&ctx, 0) != GRN_SUCCESS) throw BenchError("Groonga: grn_ctx_init failed");
    grn_ctx_set_match_escalation_threshold(&ctx, -1);
  }
  ~Context() {
    if (db != nullptr && ownsDb) grn_obj_close(&ctx, db);
    grn_ctx_fin(&ctx);
  }
  void Check(const std::string& what) {
    if (ctx.rc != GRN_SUCCESS) throw BenchError("Groonga: " + what + ": " + ctx.errbuf);
  }
  // Sends one command and returns its output.
  std::string Send(const std::string& command) {
    grn_ctx_send(&ctx, command.data(), static_cast<unsigned int>(command.size()), 0);
    Check(command.substr(0, 80));
    char* out = nullptr;
    unsigned int length = 0;
    int flags = 0;
    grn_ctx_recv(&ctx, &out, &length, &flags);
    Check("receiving the output of " + command.substr(0, 80));
    return std::string(out, length);
  }
};

std::string GroongaDatabasePath(const std::string& hostDir) {
  return hostDir + "/records.db";
}

double GroongaPeer::Build(const std::string& hostDir, const RecordTexts& utf8,
                          const BookRanges& books) {
  if (!win32::RemoveTreeHost(hostDir) || !win32::CreateDirectoriesHost(hostDir)) {
    throw BenchError("cannot make " + hostDir + " anew");
  }
  Context context;
  auto start = std::chrono::steady_clock::now();
  context.db = grn_db_create(&context.ctx, GroongaDatabasePath(hostDir).c_str(), nullptr);
  if (context.db == nullptr) context.Check("cannot create the database");
  for (const char* command : kSchema) context.Send(command);
  grn_ctx* ctx = &context.ctx;
  grn_obj* records = grn_ctx_get(ctx, "Records", -1);
  grn_obj* columns[2] = {grn_ctx_get(ctx, "Records.headword", -1),
                         grn_ctx_get(ctx, "Records.body", -1)};
  grn_obj* bookColumn = grn_ctx_get(ctx, "Records.book", -1);
  grn_obj value, book;
  GRN_TEXT_INIT(&value, 0);
  GRN_UINT8_INIT(&book, 0);
  int bookNumber = 1;
  for (size_t i = 0; i < utf8.size(); ++i) {
    grn_id id = grn_table_add(ctx, records, nullptr, 0, nullptr);
    if (id != static_cast<grn_id>(i + 1)) context.Check("record " + std::to_string(i + 1));
    const std::string* texts[2] = {&utf8.headwords[i], &utf8.bodies[i]};
    for (int c = 0; c < 2; ++c) {
      GRN_TEXT_SET(ctx, &value, texts[c]->data(), texts[c]->size());
      if (grn_obj_set_value(ctx, columns[c], id, &value, GRN_OBJ_SET) != GRN_SUCCESS) {
        context.Check("record " + std::to_string(i + 1));
      }
    }
    while (bookNumber < 12 && int64_t(i + 1) > books[size_t(bookNumber - 1)].last) ++bookNumber;
    GRN_UINT8_SET(ctx, &book, bookNumber);
    if (grn_obj_set_value(ctx, bookColumn, id, &book, GRN_OBJ_SET) != GRN_SUCCESS) {
      context.Check("the book of record " + std::to_string(i + 1));
    }
  }
  GRN_OBJ_FIN(ctx, &value);
  GRN_OBJ_FIN(ctx, &book);
  for (const char* command : kIndex) context.Send(command);
  grn_obj_close(ctx, context.db);
  context.db = nullptr;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

std::string GroongaPeer::Settings() {
  std::string settings = std::string("Groonga ") + grn_get_version() + "; ";
  for (const char* command : kSchema) settings += std::string(command) + "; ";
  for (const char* command : kIndex) settings += std::string(command) + "; ";
  return settings + "select ... --filter 'book == 2 || book == 5' (for two books)" +
         kSelectOptions + " (and" + kSortOption + " for an OR)";
}

GroongaPeer::GroongaPeer(const std::string& hostDir, const ListPage& list)
    : context_(std::make_unique<Context>()), list_(list) {
  context_->db = grn_db_open(&context_->ctx, GroongaDatabasePath(hostDir).c_str());
  if (context_->db == nullptr) context_->Check("cannot open " + hostDir);
}

GroongaPeer::GroongaPeer(const GroongaPeer& owner)
    : context_(std::make_unique<Context>()), list_(owner.list_) {
  context_->ownsDb = false;
  context_->db = owner.context_->db;
  if (grn_ctx_use(&context_->ctx, context_->db) != GRN_SUCCESS) {
    context_->Check("cannot use the database in another context");
  }
}

GroongaPeer::~GroongaPeer() = default;

Answer GroongaPeer::Run(const Query& query) {
  std::string command =
      "select Records --match_columns 'headword || body' --query " + Argument(QueryText(query));
  if (!query.books.empty()) {
    std::string filter;
    for (int book : query.books) {
      filter += (filter.empty() ? "book == " : " || book == ") + std::to_string(book);
    }
    command += " --filter " + Argument(filter);
  }
  bool unites = std::any_of(query.operators.begin(), query.operators.end(),
                            [](const std::string& op) { return op != "AND"; });
  command += " --offset " + std::to_string(FirstHitOfPage(query.page) - 1) + " --limit " +
             std::to_string(kPageSize) + kSelectOptions + (unites ? kSortOption : "");
  std::string output = context_->Send(command);

  Answer answer;
  size_t at = output.find("[[[");
  if (at == std::string::npos)
    throw BenchError("Groonga: unexpected output " + output.substr(0, 200));
  at += 3;
  if (!ReadNumber(output, &at, &answer.hits)) throw BenchError("Groonga: no hit count");
  at = output.find("\"UInt32\"]]", at);
  if (at == std::string::npos) throw BenchError("Groonga: no column list");
  at += 10;
  while ((at = output.find('[', at)) != std::string::npos) {
    ++at;
    int64_t id = 0;
    if (!ReadNumber(output, &at, &id)) throw BenchError("Groonga: a record without _id");
    answer.records.push_back(static_cast<int32_t>(id));
  }
  answer.lines = list_.Lines(answer.records);
  return answer;
}

}  // namespace peers_bench
