// TextFieldTTF: typed text, newlines and backspaces through the IME dispatcher, the
// placeholder, masking and the delegate's vetoes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2d/TextFieldTTF.h"
#include "base/IMEDispatcher.h"
#include "support/SceneHarness.h"

using gx::TextFieldTTF;

namespace {

// Returning true from a callback is the veto, so the two flags let a test refuse an insertion or a
// deletion in mid-course. Each call is logged before the answer is given, which means refused text
// shows up in the lists too. The strings are built from pointer and length and so outlive the
// call.
class Recorder : public gx::TextFieldDelegate {
 public:
  bool onTextFieldInsertText(TextFieldTTF*, const char* text, size_t length) override {
    inserted.emplace_back(text, length);
    return vetoInsert;
  }
  bool onTextFieldDeleteBackward(TextFieldTTF*, const char* text, size_t length) override {
    deleted.emplace_back(text, length);
    return vetoDelete;
  }
  std::vector<std::string> inserted;
  std::vector<std::string> deleted;
  bool vetoInsert = false;
  bool vetoDelete = false;
};

class TextFieldTTFTest : public ::testing::Test {
 protected:
  // The field has to be attached before type() can reach it, because type() goes through the
  // shared dispatcher and not to the field directly.
  void SetUp() override {
    ASSERT_TRUE(engine_.ok());
    field_ = TextFieldTTF::textFieldWithPlaceHolder("name", "DejaVu Sans", 16);
    field_->setDelegate(&recorder_);
    ASSERT_TRUE(field_->attachWithIME());
  }
  // TearDown runs before the members are destroyed, so the field detaches while engine_ and
  // recorder_ still exist.
  void TearDown() override { field_->detachWithIME(); }
  void type(const std::string& bytes) {
    gx::IMEDispatcher::sharedDispatcher()->dispatchInsertText(bytes.data(), bytes.size());
  }
  // What the label shows.
  const std::string& shown() { return field_->Label::getString(); }

  gxtest::SceneHarness engine_{32, 32, gxtest::SceneHarness::View::Flat2D};
  TextFieldTTF* field_ = nullptr;
  Recorder recorder_;
};

TEST_F(TextFieldTTFTest, ANewlineEndsTheInputAndDropsWhatFollows) {
  EXPECT_EQ(shown(), "name");
  EXPECT_EQ(field_->getTextColor(), gx::Color4B(127, 127, 127, 255));
  type(std::string("abc\ndef", 7));
  EXPECT_EQ(field_->getString(), "abc");
  // The delegate hears of the text before the newline and of the newline itself as two insertions;
  // "def" is not reported at all. Accepting the newline is what detaches the field.
  EXPECT_EQ(recorder_.inserted, (std::vector<std::string>{"abc", "\n"}));
  EXPECT_EQ(field_->getTextColor(), gx::Color4B::WHITE);
  // Detached: more typing goes nowhere.
  type("x");
  EXPECT_EQ(field_->getString(), "abc");
}

TEST_F(TextFieldTTFTest, CharactersAreCountedAndDeletedWhole) {
  type("\xc3\xa9");
  EXPECT_EQ(field_->getCharCount(), 1);
  type("a");
  EXPECT_EQ(field_->getCharCount(), 2);
  gx::IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
  gx::IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
  // The bytes C3 A9 are one character, so one backspace reports and removes both, and the count
  // goes 2, 1, 0.
  EXPECT_EQ(recorder_.deleted, (std::vector<std::string>{"a", "\xc3\xa9"}));
  EXPECT_EQ(field_->getString(), "");
  EXPECT_EQ(field_->getCharCount(), 0);
  EXPECT_EQ(shown(), "name");
  EXPECT_EQ(field_->getTextColor(), gx::Color4B(127, 127, 127, 255));
}

TEST_F(TextFieldTTFTest, SecureEntryShowsABulletPerByte) {
  field_->setSecureTextEntry(true);
  type("\xc3\xa9");
  // The two bytes typed give two bullets of three bytes each (E2 80 A2). Only the label is masked:
  // getString() still returns the typed bytes.
  EXPECT_EQ(shown(), "\xe2\x80\xa2\xe2\x80\xa2");
  EXPECT_EQ(field_->getString(), "\xc3\xa9");
  field_->setSecureTextEntry(false);
  EXPECT_EQ(shown(), "\xc3\xa9");
}

TEST_F(TextFieldTTFTest, AVetoedInsertionChangesNothingAndLeavesItsNewlineAlone) {
  recorder_.vetoInsert = true;
  type("ab\n");
  EXPECT_EQ(field_->getString(), "");
  EXPECT_EQ(recorder_.inserted, (std::vector<std::string>{"ab"}));
  // Still attached: the newline was not acted upon.
  recorder_.vetoInsert = false;
  type("c");
  EXPECT_EQ(field_->getString(), "c");
  recorder_.vetoDelete = true;
  gx::IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
  EXPECT_EQ(field_->getString(), "c");
}

TEST_F(TextFieldTTFTest, ThePlaceholderColourShowsOnlyWhileTheInputIsEmpty) {
  type("x");
  field_->setColorSpaceHolder(gx::Color3B::RED);
  EXPECT_EQ(field_->getTextColor(), gx::Color4B::WHITE);
  field_->setString("");
  EXPECT_EQ(field_->getTextColor(), gx::Color4B::RED);
  EXPECT_EQ(field_->getCharCount(), 0);
  EXPECT_EQ(shown(), "name");
}

}  // namespace
