// Session ids, cookies that are not ours, expiry and the table's capacity.
#include "site/sessions.h"

#include <gtest/gtest.h>

#include <set>

namespace site {
namespace {

using namespace std::chrono_literals;

struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  SteadyClock Clock() {
    return [this] { return now; };
  }
};

TEST(Sessions, IdsAreEighteenRandomDigitsSoNoneIsThePrefixOfAnother) {
  std::set<std::string> ids;
  for (int i = 0; i < 2000; ++i) {
    std::string id = NewSessionId();
    ASSERT_TRUE(SessionTable::IsWellFormedId(id)) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 2000u);
  for (const char* bad : {"", "12345678901234567", "1234567890123456789", "012345678901234567",
                          "12345678901234567a", "-12345678901234567"}) {
    EXPECT_FALSE(SessionTable::IsWellFormedId(bad)) << bad;
  }
}

TEST(Sessions, ACookieThatIsNotOursGetsAFreshId) {
  SessionTable table(60s, 100);
  std::string id;
  {
    SessionLock first = table.Open("", true);
    EXPECT_TRUE(first.fresh());
    id = first->id();
  }
  {
    SessionLock again = table.Open(id, true);
    EXPECT_FALSE(again.fresh());
    EXPECT_EQ(again->id(), id);
  }
  // A well-formed id that the browser made up is not adopted.
  std::string madeUp = id == "123456789012345678" ? "876543210987654321" : "123456789012345678";
  for (const std::string& cookie : {madeUp, std::string("abc"), id + "0"}) {
    SessionLock other = table.Open(cookie, false);
    EXPECT_TRUE(other.fresh()) << cookie;
    EXPECT_NE(other->id(), cookie);
    EXPECT_NE(other->id(), id);
  }
}

TEST(Sessions, IdleSessionsExpireAndSessionsInUseDoNot) {
  FakeClock clock;
  SessionTable table(60s, 100, clock.Clock());
  std::string idle = table.Open("", false)->id();
  SessionLock busy = table.Open("", true);
  clock.now += 61s;
  EXPECT_EQ(table.ExpireIdle(), 1u);
  EXPECT_TRUE(table.Open(idle, false).fresh());
  EXPECT_FALSE(table.Open(busy->id(), false).fresh());

  // A request within the idle time keeps its session.
  std::string kept = table.Open("", false)->id();
  clock.now += 59s;
  EXPECT_FALSE(table.Open(kept, false).fresh());
  clock.now += 59s;
  EXPECT_FALSE(table.Open(kept, false).fresh());
  clock.now += 61s;
  EXPECT_TRUE(table.Open(kept, false).fresh());  // expired, though not swept yet
}

TEST(Sessions, AFullTableGivesUpItsLeastRecentlyUsedIdleSession) {
  FakeClock clock;
  SessionTable table(3600s, 2, clock.Clock());
  std::string oldest = table.Open("", false)->id();
  clock.now += 1s;
  std::string newer = table.Open("", false)->id();
  clock.now += 1s;
  std::string third = table.Open("", false)->id();
  EXPECT_EQ(table.size(), 2u);
  clock.now += 1s;
  EXPECT_FALSE(table.Open(newer, false).fresh());  // now used after third
  EXPECT_TRUE(table.Open(oldest, false).fresh());  // gone; its fresh session takes third's place
  EXPECT_FALSE(table.Open(newer, false).fresh());
  EXPECT_TRUE(table.Open(third, false).fresh());

  // A session in use is passed over, however long ago it was opened.
  SessionTable small(3600s, 2, clock.Clock());
  SessionLock busy = small.Open("", true);
  clock.now += 1s;
  std::string idle = small.Open("", false)->id();
  clock.now += 1s;
  small.Open("", false);
  EXPECT_FALSE(small.Open(busy->id(), false).fresh());
  EXPECT_TRUE(small.Open(idle, false).fresh());
}

}  // namespace
}  // namespace site
