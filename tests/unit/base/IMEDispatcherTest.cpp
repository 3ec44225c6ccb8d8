/*
 * Drives the process-wide input method dispatcher with delegates that write each call they receive
 * into a shared log. Tests compare the whole log, so a missing, extra or misordered call fails as
 * surely as a wrong one. Attachment lives in the shared dispatcher and outlasts a test body, so
 * each test that attaches a delegate detaches or destroys it before ending.
 */
#include "base/IMEDispatcher.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using gx::IMEDelegate;
using gx::IMEDispatcher;
using gx::IMEKeyboardNotificationInfo;

using Log = std::vector<std::string>;

// A delegate that logs every call as "<name>.<call>" and attaches or detaches as configured.
class RecordingDelegate : public IMEDelegate {
 public:
  RecordingDelegate(std::string name, Log* log, bool canAttach = true, bool canDetach = true)
      : name(std::move(name)), log(log), canAttach(canAttach), canDetach(canDetach) {}

  bool canAttachWithIME() override { return canAttach; }
  bool canDetachWithIME() override { return canDetach; }
  void didAttachWithIME() override { log->push_back(name + ".didAttach"); }
  void didDetachWithIME() override { log->push_back(name + ".didDetach"); }
  void insertText(const char* text, size_t length) override {
    log->push_back(name + ".insert:" + std::string(text, length));
  }
  void deleteBackward() override { log->push_back(name + ".delete"); }
  void keyboardWillShow(IMEKeyboardNotificationInfo& info) override {
    // The duration is cut to a whole number to keep the entry exact: 2.0f is logged as
    // "willShow2".
    log->push_back(name + ".willShow" + std::to_string(static_cast<int>(info.duration)));
    // Runs after the entry is written, so the log shows this delegate was reached even when the
    // hook destroys another one.
    if (onWillShow) onWillShow();
  }
  void keyboardDidHide(IMEKeyboardNotificationInfo&) override { log->push_back(name + ".didHide"); }

  std::string name;
  Log* log;
  bool canAttach;
  bool canDetach;
  std::function<void()> onWillShow;
};

// A delegate keeping every base behaviour.
class PlainDelegate : public IMEDelegate {};

IMEDispatcher* ime() {
  return IMEDispatcher::sharedDispatcher();
}

TEST(IMEDispatcherTest, ADelegateWithTheBaseAnswersCanNeverAttach) {
  PlainDelegate plain;
  EXPECT_FALSE(plain.attachWithIME());
  EXPECT_FALSE(plain.detachWithIME());
}

TEST(IMEDispatcherTest, TextAndBackspacesGoToTheAttachedDelegateOnly) {
  Log log;
  RecordingDelegate a("a", &log), b("b", &log);
  ime()->dispatchInsertText("lost", 4);  // nobody attached
  ASSERT_TRUE(a.attachWithIME());
  // The length decides how much is delivered, not the terminator: 2 of "hi there" arrives as "hi".
  ime()->dispatchInsertText("hi there", 2);
  // Neither an empty text nor a null pointer reaches the delegate, even with a length of 3; the
  // log below has no entry for them.
  ime()->dispatchInsertText("", 0);
  ime()->dispatchInsertText(nullptr, 3);
  ime()->dispatchDeleteBackward();
  EXPECT_EQ(log, (Log{"a.didAttach", "a.insert:hi", "a.delete"}));
  EXPECT_TRUE(a.detachWithIME());
}

TEST(IMEDispatcherTest, AttachingMovesTheAttachmentWhenBothAgree) {
  struct Case {
    const char* what;
    bool aCanDetach;
    bool bCanAttach;
    bool attached;
    Log log;
  };
  const Case cases[] = {
      {"both agree: the old one hears didDetach before the new one hears didAttach",
       true,
       true,
       true,
       {"a.didDetach", "b.didAttach"}},
      {"the attached delegate cannot detach", false, true, false, {}},
      {"the new delegate cannot attach", true, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log log;
    RecordingDelegate a("a", &log, true, c.aCanDetach), b("b", &log, c.bCanAttach, true);
    ASSERT_TRUE(a.attachWithIME());
    // Drops a's own didAttach so that the comparison sees only what the handover logs. A refusal
    // by either side must log nothing.
    log.clear();
    EXPECT_EQ(b.attachWithIME(), c.attached);
    EXPECT_EQ(log, c.log);
    // In the second case a is still attached and refuses to leave, so it must be allowed to before
    // the detach below can succeed.
    a.canDetach = true;
    a.detachWithIME();
    b.detachWithIME();
  }
}

TEST(IMEDispatcherTest, ReattachingTheAttachedDelegateDetachesAndAttachesIt) {
  Log log;
  RecordingDelegate a("a", &log);
  ASSERT_TRUE(a.attachWithIME());
  ASSERT_TRUE(a.attachWithIME());
  EXPECT_EQ(log, (Log{"a.didAttach", "a.didDetach", "a.didAttach"}));
  EXPECT_TRUE(a.detachWithIME());
  EXPECT_FALSE(a.detachWithIME());  // no longer attached
}

TEST(IMEDispatcherTest, DestroyingTheAttachedDelegateLeavesNoneAttachedSilently) {
  Log log;
  {
    // The inner scope ends while a is attached. Its destruction logs no didDetach, and the two
    // dispatches that follow find nobody.
    RecordingDelegate a("a", &log);
    ASSERT_TRUE(a.attachWithIME());
  }
  ime()->dispatchInsertText("x", 1);
  ime()->dispatchDeleteBackward();
  EXPECT_EQ(log, (Log{"a.didAttach"}));
}

TEST(IMEDispatcherTest, KeyboardNotificationsReachEveryDelegateNewestFirst) {
  Log log;
  // Neither delegate is attached, and the newer one would refuse to be: notifications depend on
  // existing, not on attachment.
  RecordingDelegate older("older", &log), newer("newer", &log, false, false);
  IMEKeyboardNotificationInfo info;
  info.duration = 2.0f;
  ime()->dispatchKeyboardWillShow(info);
  ime()->dispatchKeyboardDidHide(info);
  EXPECT_EQ(log, (Log{"newer.willShow2", "older.willShow2", "newer.didHide", "older.didHide"}));
}

TEST(IMEDispatcherTest, ADelegateDestroyedDuringANotificationIsNotNotified) {
  Log log;
  auto victim = std::make_unique<RecordingDelegate>("victim", &log);
  RecordingDelegate killer("killer", &log);  // newer: notified first
  // Destroys the victim while the dispatcher is still walking its delegates, so the walk has to
  // cope with an entry that vanishes before its turn.
  killer.onWillShow = [&victim] { victim.reset(); };
  IMEKeyboardNotificationInfo info;
  ime()->dispatchKeyboardWillShow(info);
  EXPECT_EQ(log, (Log{"killer.willShow0"}));
}

}  // namespace
