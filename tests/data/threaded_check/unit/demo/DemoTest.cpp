// The threaded-test check's fixture: one case starts a thread and is listed, one starts a
// thread through a loader and is not, one starts none.
#include <thread>

TEST(Demo, ListedStartsAThread) {
  std::thread worker([] {});
  worker.join();
}

TEST(Demo, UnlistedLoadsAsynchronously) {
  cache->addImageAsync("a.png", [](gx::Texture2D*) {});
}

TEST(Demo, PlainStartsNone) {
  EXPECT_EQ(1, 1);
}
