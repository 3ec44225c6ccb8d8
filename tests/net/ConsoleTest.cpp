/*
 * Drives a console server over real loopback sockets and checks the exact text that comes back.
 * The fixture starts a console on a free port, and small clients send lines and collect bytes
 * until the "> " prompt shows that a reply is complete. The test thread also plays the main
 * thread: listings and touches that the console queues appear after the test runs frame tasks or
 * director frames, so those tests alternate between short waits and turns of the loop. A second
 * fixture adds a director with a view and a small scene. Received text piles up in the client
 * until it is taken, so a prompt left over from one exchange would satisfy the wait of the next.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "2d/Scene.h"
#include "base/Console.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListener.h"
#include "base/Touch.h"
#include "platform/ios/GLViewImpl.h"
#include "host/Log.h"
#include "host/RunLoop.h"
#include "support/TestData.h"

namespace {

using Touch = gx::Console::SimulatedTouch;
using Phase = Touch::Phase;

// A loopback client with bounded waits: every read gives up after a few seconds.
class Client {
 public:
  // A failed connect is recorded and not asserted, because a constructor cannot use the fatal
  // gtest checks; connect() in the fixture tests the flag.
  explicit Client(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  }
  ~Client() { close(); }
  bool connected() const { return connected_; }

  // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
  // could kill the whole test program. The assertion also demands that the full text went out in
  // one call. It leaves this method alone, so the calling test runs on after a failure.
  void send(const std::string& text) {
    ASSERT_EQ(::send(fd_, text.data(), text.size(), MSG_NOSIGNAL), (ssize_t)text.size());
  }
  // Resetting the descriptor makes a second call harmless, which matters because the destructor
  // calls this as well, and the number may belong to another socket by then.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Sends the end of the stream but keeps the reading side open, so a test can still watch how the
  // console reacts, usually with waitForClose().
  void closeWriting() { ::shutdown(fd_, SHUT_WR); }

  // Reads until `text` has arrived (true) or the peer closed or time ran out (false).
  bool waitFor(const std::string& text, int millis = 5000) {
    // One deadline covers the whole wait, so data that keeps trickling in without the text cannot
    // extend it. The matched text stays in received_: a later wait for the same text succeeds at
    // once unless take() came between.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    while (received_.find(text) == std::string::npos) {
      if (!readSome(deadline)) return false;
    }
    return true;
  }
  // Reads until the server closes the connection (true) or time runs out.
  bool waitForClose(int millis = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    while (!closedByPeer_) {
      // readSome() returns false both for a time-out and for the end of the stream; the flag tells
      // them apart. Bytes that arrive before the close are kept for take().
      if (!readSome(deadline) && !closedByPeer_) return false;
    }
    return true;
  }
  // Everything received so far, then forgets it.
  std::string take() {
    std::string text;
    text.swap(received_);
    return text;
  }

 private:
  // Does one bounded read. It returns true if bytes were added, and false when time is up, polling
  // fails or the connection has ended; just the last of these sets closedByPeer_, and a recv error
  // counts as an end too.
  bool readSome(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    // A negative timeout would make poll wait without limit, so an expired deadline has to be
    // caught here. The cast drops fractions, so less than one millisecond left counts as expired.
    if (left <= 0) return false;
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
    if (n <= 0) {
      closedByPeer_ = true;
      return false;
    }
    received_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  bool closedByPeer_ = false;
  std::string received_;
};

// A file that cannot be opened reads as an empty string, so comparing with the expected contents
// also fails when the file is missing.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives each test a console of its own, already listening, with a scratch upload folder.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uploads_ = gxtest::scratchDir("console_uploads");
    console_ = new gx::Console();
    console_->setUploadFolder(uploads_);
    // Port 0 lets the system choose a free port, so test runs side by side do not collide; the
    // number is then asked back from the console.
    ASSERT_TRUE(console_->listenOnTCP(0));
    port_ = console_->getListeningPort();
    ASSERT_GT(port_, 0);
  }
  void TearDown() override {
    // The console goes before the queue is run, so that tasks queued up to its release are dealt
    // with here and do not spill into the next test.
    console_->release();
    host::RunLoop::main().runFrameTasks();  // drop what the test left queued
  }
  // A client that has its first prompt.
  std::unique_ptr<Client> connect() {
    auto client = std::make_unique<Client>(port_);
    EXPECT_TRUE(client->connected());
    EXPECT_TRUE(client->waitFor("> "));
    // The first prompt has to be removed, or the first run() would take it for the end of its
    // reply.
    client->take();
    return client;
  }
  // Sends one line and gives everything up to its prompt.
  std::string run(Client& client, const std::string& line) {
    // The caller supplies the line ending. The wait stops at the first "> " received, so the
    // client must hold no older prompt, and output queued for the main thread is not part of the
    // result.
    client.send(line);
    EXPECT_TRUE(client.waitFor("> ")) << "no prompt after " << line;
    return client.take();
  }

  gx::Console* console_ = nullptr;
  int port_ = 0;
  std::string uploads_;
};

TEST_F(ConsoleTest, HelpListsTheCommandsInNameOrderWithTabbedColumns) {
  auto client = connect();
  const std::string help = run(*client, "help\n");
  // Searching backwards from position 0 can match just at the start, which makes this a prefix
  // test.
  EXPECT_EQ(help.rfind("\nAvailable commands:\n", 0), 0u);
  // The number of tabs depends on the name's length so that descriptions line up. With tab stops
  // of 8, "debugmsg" ends at column 16 and two tabs lead to 32; "version" ends at 15 and needs
  // three to reach 32.
  EXPECT_NE(help.find("\tdebugmsg\t\tWhether or not to forward the debug messages"), std::string::npos);
  EXPECT_NE(help.find("\texit\t\t\tClose connection to the console\n"), std::string::npos);
  EXPECT_NE(help.find("\tversion\t\t\tprint version string \n"), std::string::npos);
  EXPECT_NE(help.find("\tfileutils\t\tFlush or print the FileUtils info."), std::string::npos);
  EXPECT_NE(help.find("\tscenegraph\t\tPrint the scene graph\n"), std::string::npos);
  size_t commands = 0;
  // Counts the lines that start with a tab, one for each command; adding a built-in command
  // changes the expected number.
  for (size_t at = help.find("\n\t"); at != std::string::npos; at = help.find("\n\t", at + 1)) ++commands;
  EXPECT_EQ(commands, 15u);
  EXPECT_LT(help.find("\tallocator"), help.find("\thelp"));
  EXPECT_LT(help.find("\thelp"), help.find("\tversion"));
  EXPECT_EQ(help.substr(help.size() - 2), "> ");
}

TEST_F(ConsoleTest, LinesEndingInCarriageReturnsAndUnknownNamesGetTheirReplies) {
  auto client = connect();
  EXPECT_EQ(run(*client, "version\r\n"), "gx 3.4\n> ");
  EXPECT_EQ(run(*client, "frobnicate now\n"), "Unknown command. Type 'help' for options\n> ");
  EXPECT_EQ(run(*client, "\r\n"), "> ") << "an empty line gets the prompt alone";
  EXPECT_EQ(run(*client, "upload\n"), "upload: invalid args! Type 'help' for options\n> ");
  EXPECT_EQ(run(*client, "debugmsg\n"), "Debug message is: off\n> ");
  // Two lines in one packet, and a line split over two packets.
  client->send("version\nvers");
  // Waiting for the reply together with its prompt lets take() clear both. The "vers" already sent
  // then stays pending in the console until "ion\n" completes it.
  EXPECT_TRUE(client->waitFor("gx 3.4\n> "));
  client->take();
  EXPECT_EQ(run(*client, "ion\n"), "gx 3.4\n> ");
}

TEST_F(ConsoleTest, AddedCommandsReplaceBuiltInsAndSeeTheirArguments) {
  // Written by the command's callback and read here after run() has seen the prompt, which follows
  // the callback's output.
  std::string seen;
  console_->addCommand({"version", "mine", [&](int fd, const std::string& args) {
                          seen = args;
                          gx::mydprintf(fd, "custom %s\n", args.c_str());
                        }});
  auto client = connect();
  // Splitting at each space gives "version", "", "a", "", "", "b". Without the name, the rest
  // joins back to " a   b", and the format's own space makes two spaces after "custom".
  EXPECT_EQ(run(*client, "version  a   b\n"), "custom  a   b\n> ")
      << "each space splits: empty pieces survive";
  EXPECT_EQ(seen, " a   b");
}

TEST_F(ConsoleTest, TouchTapQueuesABeginAndAnEndOnTheMainThread) {
  std::vector<Touch> touches;
  console_->setTouchHandler([&](const Touch& touch) { touches.push_back(touch); });
  auto client = connect();
  EXPECT_EQ(run(*client, "touch tap 10 20\n"), "> ");
  // The touches wait for the main loop.
  for (int turn = 0; turn < 100 && touches.size() < 2; ++turn) host::RunLoop::main().runFrameTasks();
  ASSERT_EQ(touches.size(), 2u);
  EXPECT_EQ(touches[0].phase, Phase::Began);
  EXPECT_EQ(touches[1].phase, Phase::Ended);
  EXPECT_EQ(touches[0].id, touches[1].id);
  EXPECT_FLOAT_EQ(touches[1].x, 10);
  EXPECT_FLOAT_EQ(touches[1].y, 20);

  // The double space in the third entry yields an empty first coordinate, and "20x" starts with a
  // number but does not end there: a coordinate must be a number as a whole.
  for (const char* bad : {"touch tap 10\n", "touch tap a 20\n", "touch tap  10 20\n", "touch swipe 1 2 3\n",
                          "touch tap 10 20x\n", "touch tap 1e9 0\n"}) {
    EXPECT_EQ(run(*client, bad), "touch: invalid arguments.\n> ") << bad;
  }
  // An unknown subcommand gets the prompt alone, unlike a known one with bad arguments.
  EXPECT_EQ(run(*client, "touch poke 1 2\n"), "> ");
}

TEST_F(ConsoleTest, QueuedListingsArriveAfterThePromptFromTheMainThread) {
  auto client = connect();
  EXPECT_EQ(run(*client, "fileutils\n"), "> ") << "the listing waits for the main thread";
  // Each turn waits at most 10 ms for the text and then runs the queued tasks, so the loop ends
  // after about two seconds even if the listing never comes.
  for (int turn = 0; turn < 200 && !client->waitFor("Full Path Cache:\n", 10); ++turn) {
    host::RunLoop::main().runFrameTasks();
  }
  // This is a second prompt, sent after the listing; run() has already taken the one that answered
  // the command itself.
  EXPECT_TRUE(client->waitFor("> "));
  const std::string listing = client->take();
  EXPECT_EQ(listing.rfind("\nSearch Paths:\n", 0), 0u) << listing;
  EXPECT_NE(listing.find("\nWriteble Path:\n"), std::string::npos);
  // The message has no line break of its own, so the prompt follows it directly.
  EXPECT_EQ(run(*client, "fileutils now\n"),
            "Unsupported argument: 'now'. Supported arguments: 'flush' or nothing> ");
}

TEST(ConsoleTouches, SwipesWalkTheLongerAxisOnePixelAtATime) {
  std::vector<Touch> touches;
  // Called without a console or socket, since the parsing stands apart from both. The same vector
  // serves three calls and has 11 entries after each, so a call replaces the old contents and does
  // not append.
  ASSERT_TRUE(gx::Console::touchesForArguments("swipe 0 0 10 0", 7, touches));
  ASSERT_EQ(touches.size(), 11u);  // begin, nine moves, end
  EXPECT_EQ(touches.front().phase, Phase::Began);
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(touches[i].phase, Phase::Moved);
    EXPECT_FLOAT_EQ(touches[i].x, static_cast<float>(i));
    EXPECT_FLOAT_EQ(touches[i].y, 0);
  }
  EXPECT_EQ(touches.back().phase, Phase::Ended);
  EXPECT_FLOAT_EQ(touches.back().x, 10);

  ASSERT_TRUE(gx::Console::touchesForArguments("swipe 0 0 10 5", 7, touches));
  ASSERT_EQ(touches.size(), 11u);
  // The shorter axis advances in proportion: 5 over 10 steps is 0.5 a step, so the fourth move is
  // at x 4, y 2.
  for (int i = 1; i <= 9; ++i) EXPECT_FLOAT_EQ(touches[i].y, 0.5f * static_cast<float>(i));
  EXPECT_FLOAT_EQ(touches.back().y, 5);

  ASSERT_TRUE(gx::Console::touchesForArguments("swipe 5 10 5 0", 7, touches));  // along y, downwards
  ASSERT_EQ(touches.size(), 11u);
  // The swipe begins at y 10, so the first move is one pixel lower, at 9, while x stays at 5.
  EXPECT_FLOAT_EQ(touches[1].y, 9);
  EXPECT_FLOAT_EQ(touches[1].x, 5);
  for (const Touch& touch : touches) EXPECT_EQ(touch.id, 7);
}

TEST_F(ConsoleTest, UploadWritesTheDecodedBytesIntoTheUploadFolder) {
  auto client = connect();
  EXPECT_EQ(run(*client, "upload a.txt aGVsbG8=\n"), "> ");
  EXPECT_EQ(readFile(uploads_ + "/a.txt"), "hello");
  // The data may come in pieces and end with a carriage return.
  client->send("upload b.bin aGVs");
  client->send("bG8gd29y\r\n");
  EXPECT_TRUE(client->waitFor("> "));
  EXPECT_EQ(readFile(uploads_ + "/b.bin"), "hello wor");
  // Reached through the command table (a leading tab), the arguments carry it all.
  client->take();
  EXPECT_EQ(run(*client, "\tupload c.txt aGk=\n"), "> ");
  EXPECT_EQ(readFile(uploads_ + "/c.txt"), "hi");
}

TEST_F(ConsoleTest, UploadNamesStayInsideTheUploadFolder) {
  const std::string outside = std::filesystem::path(uploads_).parent_path().string();
  // A file left by an earlier run would make the check for an escaped file fail.
  std::filesystem::remove(outside + "/escaped.txt");
  auto client = connect();
  const std::string longName(300, 'n');
  // The long name is passed as a C string because the entries of the braced list must share one
  // type. Its 300 characters exceed the 255 that common file systems accept for a name.
  for (const std::string name : {"../escaped.txt", "sub/escaped.txt", "..", ".", "a\\b", "c:d", "q?", "w*",
                                 "pipe|x", "quote\"x", "tab\tx", longName.c_str()}) {
    EXPECT_EQ(run(*client, "upload " + name + " aGVsbG8=\n"), "upload: invalid file name!\n> ") << name;
  }
  EXPECT_FALSE(std::filesystem::exists(outside + "/escaped.txt"));
  EXPECT_TRUE(std::filesystem::is_empty(uploads_)) << "nothing was written";
  // Still in step: the next line is a command again.
  EXPECT_EQ(run(*client, "version\n"), "gx 3.4\n> ");
}

TEST_F(ConsoleTest, UploadsOverTheLimitAreRefusedWhole) {
  console_->setUploadLimit(8);
  auto client = connect();
  // The data is "hello world": 11 bytes decoded, 16 characters encoded, both over the limit of 8.
  EXPECT_EQ(run(*client, "upload big.txt aGVsbG8gd29ybGQ=\n"), "upload: file too large!\n> ");
  EXPECT_FALSE(std::filesystem::exists(uploads_ + "/big.txt"));
  EXPECT_EQ(run(*client, "version\n"), "gx 3.4\n> ");
}

TEST_F(ConsoleTest, AnUploadCutShortLeavesNoFile) {
  {
    Client client(port_);
    ASSERT_TRUE(client.waitFor("> "));
    // The data is complete base64 for "hello wor"; what is missing is the line ending, and that
    // alone must keep the file from appearing.
    client.send("upload cut.txt aGVsbG8gd29y");
    client.closeWriting();
    // The console's close shows that it has dealt with the cut upload, so the check for the file
    // below does not run too early.
    EXPECT_TRUE(client.waitForClose());
  }
  EXPECT_FALSE(std::filesystem::exists(uploads_ + "/cut.txt"));
}

TEST_F(ConsoleTest, AHalfLineNeitherBlocksOtherClientsNorStop) {
  Client stalled(port_);
  ASSERT_TRUE(stalled.waitFor("> "));
  stalled.send("hel");  // and never the rest
  auto other = connect();
  EXPECT_EQ(run(*other, "version\n"), "gx 3.4\n> ");
  console_->stop();  // returns although a line is half read
  EXPECT_FALSE(console_->isRunning());
  EXPECT_TRUE(stalled.waitForClose());
}

TEST_F(ConsoleTest, AClientThatClosesIsDroppedAtOnce) {
  Client leaving(port_);
  ASSERT_TRUE(leaving.waitFor("> "));
  leaving.closeWriting();
  // The console closes its side as soon as it sees the end: we read the end too.
  EXPECT_TRUE(leaving.waitForClose());
  auto other = connect();
  EXPECT_EQ(run(*other, "version\n"), "gx 3.4\n> ");
}

TEST_F(ConsoleTest, ExitClosesOnlyThatConnection) {
  auto leaving = connect();
  auto staying = connect();
  leaving->send("exit\n");
  EXPECT_TRUE(leaving->waitForClose());
  // connect() has already taken the first prompt, so anything found here would have been sent in
  // answer to exit.
  EXPECT_EQ(leaving->take(), "") << "nothing follows exit";
  EXPECT_EQ(run(*staying, "version\n"), "gx 3.4\n> ");
}

// Scripts name a connection by its socket: text reaches that client alone, and once the
// client is gone its socket number names nothing (the console forgets it before it closes).
TEST_F(ConsoleTest, SendToConnectionReachesOnlyALiveConnectionOfThisConsole) {
  // Holds the console's own socket number for the client that asked, which differs from the
  // client's descriptor. It is atomic because the callback runs while the test thread is blocked
  // waiting for the prompt.
  std::atomic<int> seen{-1};
  console_->addCommand({"whoami", "", [&seen](int fd, const std::string&) { seen = fd; }});
  auto target = connect();
  auto bystander = connect();
  EXPECT_EQ(run(*target, "whoami\n"), "> ");
  const int fd = seen;
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(console_->sendToConnection(fd, "for you\n"));
  EXPECT_TRUE(target->waitFor("for you\n"));
  // Had the text reached the bystander as well, it would stand in front of this reply and break
  // the exact match.
  EXPECT_EQ(run(*bystander, "version\n"), "gx 3.4\n> ");
  EXPECT_FALSE(console_->sendToConnection(-1, "nobody"));
  target->send("exit\n");
  // The number is tried again after the close has been seen, when the console has already
  // forgotten it.
  EXPECT_TRUE(target->waitForClose());
  EXPECT_FALSE(console_->sendToConnection(fd, "too late"));
}

// mydprintf answers through the console's connections: a descriptor that belongs to no
// connection (another file, or a client's number after it left) receives nothing.
TEST_F(ConsoleTest, MydprintfWritesOnlyToConsoleConnections) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  auto previous = host::setLogSink([](std::string_view) {});
  gx::mydprintf(pair[0], "stray %d", 1);
  host::setLogSink(std::move(previous));
  char byte = 0;
  // MSG_DONTWAIT makes an empty socket return -1 at once instead of blocking. Bytes written to one
  // end of a local pair are readable at the other straight away, so no waiting time is needed.
  EXPECT_EQ(::recv(pair[1], &byte, 1, MSG_DONTWAIT), -1) << "a socket of no console got a byte";
  ::close(pair[0]);
  ::close(pair[1]);

  std::atomic<int> seen{-1};
  console_->addCommand({"whoami", "", [&seen](int fd, const std::string&) { seen = fd; }});
  auto client = connect();
  EXPECT_EQ(run(*client, "whoami\n"), "> ");
  gx::mydprintf(seen, "from the main thread %d\n", 2);
  EXPECT_TRUE(client->waitFor("from the main thread 2\n"));
}

TEST_F(ConsoleTest, DebugMessagesReachClientsThatAskedForThem) {
  auto client = connect();
  // Keeps the test's log messages out of the normal output; the sink that was in place is put back
  // at the end.
  auto previous = host::setLogSink([](std::string_view) {});
  EXPECT_EQ(run(*client, "debugmsg on\n"), "> ");
  gx::log("from the engine %d", 42);
  // The forwarded message is no reply and brings no prompt, so it is awaited by its own text and
  // then taken before the next command.
  EXPECT_TRUE(client->waitFor("from the engine 42\n"));
  client->take();
  EXPECT_EQ(run(*client, "debugmsg\n"), "Debug message is: on\n> ");
  EXPECT_EQ(run(*client, "debugmsg off\n"), "> ");
  host::setLogSink(previous);
}

TEST(ConsoleBind, ABindAddressThatIsNotNumericIPv4IsRefusedNotWidened) {
  for (const char* address : {"localhost", "256.0.0.1", "::1", "127.0.0.1 "}) {
    // Each address gets a fresh console, since the fixture's is already listening and would refuse
    // for that reason.
    auto* console = new gx::Console();
    console->setBindAddress(address);
    EXPECT_FALSE(console->listenOnTCP(0)) << address;
    EXPECT_EQ(console->getListeningPort(), 0) << address;
    console->release();
  }
}

TEST_F(ConsoleTest, ListensOnLoopbackAndRestartsAfterStop) {
  std::vector<std::string> lines;
  std::mutex linesMutex;
  auto previous = host::setLogSink([&](std::string_view line) {
    // Log lines may come from the console's thread as well as this one, so the vector is guarded.
    std::lock_guard<std::mutex> lock(linesMutex);
    lines.emplace_back(line);
  });
  EXPECT_FALSE(console_->listenOnTCP(0));
  console_->stop();
  ASSERT_TRUE(console_->listenOnTCP(port_)) << "the same port serves again";
  // The sink is taken out before the checks, which read the lines without the mutex.
  host::setLogSink(previous);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Console already started. 'stop' it before calling 'listen' again");
  EXPECT_EQ(lines[2], "Console: listening on  127.0.0.1 : " + std::to_string(port_));
  auto client = connect();
  EXPECT_EQ(run(*client, "version\n"), "gx 3.4\n> ");
}

// The console beside a running director: commands that read the scene and feed touches, and
// clients that stall or vanish while frames go on.
class ConsoleEngineTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    director_ = gx::Director::getInstance();
    // The director is shared by the tests of a process and keeps its view and scene between them,
    // so the view is created once, while each test brings a new scene, started or swapped in as
    // needed.
    if (!director_->getOpenGLView()) {
      gx::GLViewImpl* view = gx::GLViewImpl::createWithRect("console", gx::Rect(0, 0, 200, 100));
      ASSERT_NE(view, nullptr);
      director_->setOpenGLView(view);
    }
    gx::Scene* scene = gx::Scene::create();
    gx::Node* child = gx::Node::create();
    // A node inside a node gives the listing two levels of depth, which the scene graph test looks
    // for as "- " and "-- ".
    child->addChild(gx::Node::create());
    scene->addChild(child);
    if (director_->getRunningScene()) {
      director_->replaceScene(scene);
    } else {
      director_->runWithScene(scene);
    }
    frame();
  }
  // One frame of the main loop: the scheduler's update runs the main-thread queue, then the
  // director draws.
  void frame() { director_->mainLoop(); }

  // The shared instance, borrowed and not released by the fixture.
  gx::Director* director_ = nullptr;
};

TEST_F(ConsoleEngineTest, SceneGraphListsTheRunningSceneFromTheMainThread) {
  auto client = connect();
  EXPECT_EQ(run(*client, "scenegraph\n"), "> ");
  for (int i = 0; i < 200 && !client->waitFor("Total Nodes:", 5); ++i) frame();
  ASSERT_TRUE(client->waitFor("> "));
  const std::string graph = client->take();
  EXPECT_EQ(graph.rfind("\n ", 0), 0u) << graph;
  EXPECT_NE(graph.find("\n- "), std::string::npos) << graph;
  EXPECT_NE(graph.find("\n-- "), std::string::npos) << graph;
  // One line per node (the scene's default camera is a child too), then their count.
  const size_t totalAt = graph.find("Total Nodes: ");
  ASSERT_NE(totalAt, std::string::npos);
  // The listing opens with a line break and ends each node's line with one. Three nodes would give
  // four breaks before the total, so one is subtracted.
  const int lines = static_cast<int>(std::count(graph.begin(), graph.begin() + totalAt, '\n')) - 1;
  EXPECT_EQ(graph.substr(totalAt), "Total Nodes: " + std::to_string(lines) + "\n> ");
  EXPECT_GE(lines, 3);
}

TEST_F(ConsoleEngineTest, TouchTapReachesTouchListenersThroughTheGLView) {
  std::vector<gx::Vec2> began, ended;
  auto* listener = gx::EventListenerTouchOneByOne::create();
  listener->onTouchBegan = [&](gx::Touch* touch, gx::Event*) {
    began.push_back(touch->getLocationInView());
    return true;
  };
  listener->onTouchEnded = [&](gx::Touch* touch, gx::Event*) { ended.push_back(touch->getLocationInView()); };
  director_->getEventDispatcher()->addEventListenerWithFixedPriority(listener, -1);
  auto client = connect();
  EXPECT_EQ(run(*client, "touch tap 10 20\n"), "> ");
  for (int i = 0; i < 200 && ended.empty(); ++i) {
    frame();
    // The text never comes: this is a pause of up to 2 ms that gives the console's thread time to
    // queue the touches between frames.
    client->waitFor("never", 2);
  }
  // The listener's callbacks refer to local vectors, and the dispatcher outlives this test, so it
  // is removed before the fatal checks below can return early.
  director_->getEventDispatcher()->removeEventListener(listener);
  ASSERT_EQ(began.size(), 1u);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_FLOAT_EQ(began[0].x, 10);
  EXPECT_FLOAT_EQ(began[0].y, 20);
}

TEST_F(ConsoleEngineTest, StalledAndVanishingClientsNeverHoldUpFrames) {
  Client stalled(port_);
  ASSERT_TRUE(stalled.waitFor("> "));
  stalled.send("scene");  // half a line, never finished
  {
    Client vanishing(port_);
    ASSERT_TRUE(vanishing.waitFor("> "));
    vanishing.send("fps");
  }  // closed mid-line
  const unsigned before = director_->getTotalFrames();
  for (int i = 0; i < 30; ++i) frame();
  // An exact count shows that each call produced its frame while one line was unfinished and
  // another connection had been dropped.
  EXPECT_EQ(director_->getTotalFrames(), before + 30);
  // The stalled line completes later and is served like any other.
  stalled.send("graph\n");
  for (int i = 0; i < 200 && !stalled.waitFor("Total Nodes:", 5); ++i) frame();
  EXPECT_TRUE(stalled.waitFor("Total Nodes: "));
  // Earlier prompts are still in the received text because nothing was taken, so "> " alone would
  // match at once. The line break before it picks out the prompt that follows the finished
  // listing.
  EXPECT_TRUE(stalled.waitFor("\n> "));
  auto other = connect();
  EXPECT_EQ(run(*other, "projection\n"), "> ");
  for (int i = 0; i < 200 && !other->waitFor("Current projection:", 5); ++i) frame();
  EXPECT_TRUE(other->waitFor("Current projection: 3d\n> ")) << other->take();
}

}  // namespace
