// The HTTP client against the test peer on 127.0.0.1: header text byte for byte, the request
// rules (methods, Content-Type, body), failures, ordering, redirects, trust and the limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/document.h>

#include "host/HttpTransfer.h"
#include "host/RunLoop.h"
#include "network/HttpClient.h"
#include "network/NetworkWorkers.h"
#include "support/HttpPeer.h"

namespace {

using gx::network::HttpClient;
using gx::network::HttpRequest;
using gx::network::HttpResponse;
using Method = HttpRequest::RequestMethod;

struct Answer {
  bool delivered = false;
  bool succeeded = false;
  long code = 0;
  std::string headerText;
  std::string body;
  std::string error;
};

// Turns the main thread's loop and runs what workers handed to its frame until `done` or 20 s
// passed.
template <typename Done>
void runMainLoopUntil(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    host::RunLoop::main().runOnce();
    host::RunLoop::main().runFrameTasks();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

HttpRequest* makeRequest(Method method, const std::string& url, Answer* answer) {
  auto* request = new HttpRequest();
  request->setRequestType(method);
  request->setUrl(url);
  request->setResponseCallback([answer](HttpClient*, HttpResponse* response) {
    answer->delivered = true;
    answer->succeeded = response->isSucceed();
    answer->code = response->getResponseCode();
    answer->headerText.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
    answer->body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
    answer->error = response->getErrorBuffer();
  });
  return request;
}

Answer exchange(Method method, const std::string& url, const std::vector<std::string>& headers = {},
                const std::string& body = "") {
  Answer answer;
  HttpRequest* request = makeRequest(method, url, &answer);
  request->setHeaders(headers);
  request->setRequestData(body.data(), body.size());
  HttpClient::getInstance()->sendImmediate(request);
  request->release();
  runMainLoopUntil([&] { return answer.delivered; });
  EXPECT_TRUE(answer.delivered) << url;
  return answer;
}

// The echo's report: method, header fields, body.
struct Echo {
  std::string method;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string bodyHex;
  std::vector<std::string> raw;  // the header lines as they were sent
  bool sentLine(const std::string& line) const { return std::find(raw.begin(), raw.end(), line) != raw.end(); }
  std::string field(const std::string& name) const {
    for (const auto& [key, value] : headers) {
      if (key == name) return value;
    }
    return "<none>";
  }
  int count(const std::string& name) const {
    int found = 0;
    for (const auto& header : headers) found += header.first == name;
    return found;
  }
};

Echo parseEcho(const std::string& json) {
  Echo echo;
  rapidjson::Document document;
  document.Parse(json.c_str());
  if (!document.IsObject()) return echo;
  echo.method = document["method"].GetString();
  echo.bodyHex = document["body"].GetString();
  for (const auto& pair : document["headers"].GetArray()) {
    echo.headers.emplace_back(pair[0].GetString(), pair[1].GetString());
  }
  for (const auto& line : document["raw"].GetArray()) echo.raw.emplace_back(line.GetString());
  return echo;
}

class HttpClientTest : public ::testing::Test {
 protected:
  void TearDown() override {
    HttpClient::destroyInstance();
    host::setStandardAnchorsFile("");
    host::RunLoop::main().runFrameTasks();
  }
};

TEST_F(HttpClientTest, HeaderTextIsTheStatusLineAndFieldsWithoutTrailingNewline) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  struct Case {
    std::string path;
    long code;
    std::string statusLine;
    std::string body;
  };
  const Case cases[] = {
      {"/status/200", 200, "HTTP/1.1 200 OK\n", "body of 200"},
      {"/status/204", 204, "HTTP/1.1 204 No Content\n", ""},
      {"/status/404", 404, "HTTP/1.1 404 Not Found\n", ""},
      {"/status/500", 500, "HTTP/1.1 500 Internal Server Error\n", ""},
  };
  for (const Case& c : cases) {
    Answer answer = exchange(Method::GET, peer.url(c.path));
    EXPECT_TRUE(answer.succeeded) << c.path;
    EXPECT_EQ(answer.code, c.code) << c.path;
    EXPECT_EQ(answer.headerText.rfind(c.statusLine, 0), 0u) << answer.headerText;
    EXPECT_NE(answer.headerText.back(), '\n') << c.path;
    EXPECT_NE(answer.headerText.find("\nServer: "), std::string::npos) << answer.headerText;
    EXPECT_EQ(answer.body, c.body) << c.path;
    EXPECT_EQ(answer.error, "") << c.path;
  }
  // Content-Length is the last field the peer sends, so the text ends with its value.
  Answer ok = exchange(Method::GET, peer.url("/status/200"));
  const std::string last = "\nContent-Length: 11";
  EXPECT_EQ(ok.headerText.substr(ok.headerText.size() - last.size()), last) << ok.headerText;
}

TEST_F(HttpClientTest, StatusLineStandsAloneWithoutFieldsAndTakesTheStandardPhrase) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  struct Case {
    std::string path;
    std::string headerText;
  };
  const Case cases[] = {
      {"/bare/200/Fine", "HTTP/1.1 200 OK"},  // 200 always says OK
      {"/bare/201/Made%20it", "HTTP/1.1 201 Made it"},
      {"/bare/404", "HTTP/1.1 404 Not Found"},  // no reason sent: the standard one
      {"/bare/599", "HTTP/1.1 599 "},
  };
  for (const Case& c : cases) {
    Answer answer = exchange(Method::GET, peer.url(c.path));
    EXPECT_TRUE(answer.succeeded) << c.path;
    EXPECT_EQ(answer.headerText, c.headerText) << c.path;
  }
}

TEST_F(HttpClientTest, PutCarriesFormContentTypeUnlessTheCallerNamesOne) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  Echo plain = parseEcho(exchange(Method::PUT, peer.url("/echo"), {}, "a=1").body);
  EXPECT_EQ(plain.method, "PUT");
  EXPECT_EQ(plain.field("Content-Type"), "application/x-www-form-urlencoded");
  Echo own = parseEcho(exchange(Method::PUT, peer.url("/echo"), {"Content-Type: text/plain"}, "a=1").body);
  EXPECT_EQ(own.field("Content-Type"), "text/plain");
  EXPECT_EQ(own.count("Content-Type"), 1);
  // Other methods get no Content-Type of the client's own.
  Echo get = parseEcho(exchange(Method::GET, peer.url("/echo")).body);
  EXPECT_EQ(get.field("Content-Type"), "<none>");
}

TEST_F(HttpClientTest, BodyIsSentOnlyWhenNotEmptyAndNotStartingWithZero) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  struct Case {
    Method method;
    std::string body;
    std::string sentMethod;
    std::string sentBodyHex;
  };
  const Case cases[] = {
      {Method::POST, "", "POST", ""},
      {Method::POST, std::string("\0abc", 4), "POST", ""},  // kept as the system does it
      {Method::POST, std::string("a\0b", 3), "POST", "610062"},
      {Method::GET, "xyz", "GET", "78797a"},  // whatever the method
      {Method::DELETE, "", "DELETE", ""},
      {Method::UNKNOWN, "", "GET", ""},  // no method name: sent as GET
  };
  for (const Case& c : cases) {
    Echo echo = parseEcho(exchange(c.method, peer.url("/echo"), {}, c.body).body);
    EXPECT_EQ(echo.method, c.sentMethod) << c.sentBodyHex;
    EXPECT_EQ(echo.bodyHex, c.sentBodyHex) << c.sentMethod;
    EXPECT_EQ(echo.field("Expect"), "<none>");
  }
}

TEST_F(HttpClientTest, HeaderLinesSplitAtTheFirstColonAndALineWithoutOneIsNameAndValue) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  Echo echo = parseEcho(
      exchange(Method::GET, peer.url("/echo"), {"X-Time: 10:20", "X-Lone", "X-Twice: a", "X-Twice: b"}).body);
  EXPECT_EQ(echo.field("X-Time"), "10:20");
  EXPECT_EQ(echo.field("X-Lone"), "X-Lone");
  EXPECT_EQ(echo.field("X-Twice"), "b");  // a later field of the same name replaces
  EXPECT_EQ(echo.count("X-Twice"), 1);
}

TEST_F(HttpClientTest, AHeaderValueKeepsItsLeadingBlank) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  Echo echo = parseEcho(exchange(Method::GET, peer.url("/echo"), {"X-Blank: value", "X-Tight:value"}).body);
  EXPECT_TRUE(echo.sentLine("X-Blank: value"));
  EXPECT_TRUE(echo.sentLine("X-Tight:value"));
}

TEST_F(HttpClientTest, ARefusedPortFailsWithBoundedErrorText) {
  Answer answer = exchange(Method::GET, "http://127.0.0.1:" + std::to_string(gxtest::refusedPort()) + "/x");
  EXPECT_FALSE(answer.succeeded);
  EXPECT_EQ(answer.code, -1);
  EXPECT_FALSE(answer.error.empty());
  EXPECT_LE(answer.error.size(), 255u);
  EXPECT_EQ(answer.headerText, "");
}

// The idle limit counts every byte that arrives: an answer whose header lines come one a
// second for seven seconds is traffic all along and succeeds, while a peer that goes quiet
// after its first byte, or says nothing at all once connected, fails after 5 s, naming the
// limit. The three run at once.
TEST_F(HttpClientTest, HeaderLinesAreTrafficAndOnlyFiveSilentSecondsFail) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  struct Case {
    const char* path;
    bool succeeds;
    double atLeast;  // seconds from the start to the delivery: a load can only make it later
    Answer answer;
    double seconds = 0;
  };
  Case cases[] = {
      {"/trickle?lines=7&every=1000", true, 7.0, {}},
      // The peers would close at 12 s; the reason below says the idle limit ended them first.
      {"/stall?seconds=12", false, 4.5, {}},
      {"/delay/12000/late", false, 4.5, {}},  // nothing after the connection
  };
  const auto start = std::chrono::steady_clock::now();
  for (Case& c : cases) {
    HttpRequest* request = makeRequest(Method::GET, peer.url(c.path), &c.answer);
    request->setResponseCallback([&c, start, record = request->getCallback()](HttpClient* client,
                                                                                      HttpResponse* response) {
      record(client, response);
      c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    HttpClient::getInstance()->sendImmediate(request);
    request->release();
  }
  runMainLoopUntil([&] {
    return std::all_of(std::begin(cases), std::end(cases), [](const Case& c) { return c.answer.delivered; });
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(c.answer.delivered);
    EXPECT_EQ(c.answer.succeeded, c.succeeds) << c.answer.error;
    EXPECT_GE(c.seconds, c.atLeast);
    if (c.succeeds) {
      EXPECT_EQ(c.answer.code, 200);
      EXPECT_EQ(c.answer.body, "trickled");
      EXPECT_NE(c.answer.headerText.find("X-Trickle-7: 7"), std::string::npos) << c.answer.headerText;
    } else {
      EXPECT_EQ(c.answer.code, -1);
      EXPECT_EQ(c.answer.error, host::kTransferIdleReason);
    }
  }
}

TEST_F(HttpClientTest, ResponsesComeInFinishingOrder) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  std::vector<std::string> order;
  for (const char* path : {"/delay/1500/slow", "/delay/100/fast"}) {
    auto* request = new HttpRequest();
    request->setRequestType(Method::GET);
    request->setUrl(peer.url(path));
    request->setResponseCallback([&order](HttpClient*, HttpResponse* response) {
      order.emplace_back(response->getResponseData()->begin(), response->getResponseData()->end());
    });
    HttpClient::getInstance()->sendImmediate(request);
    request->release();
  }
  runMainLoopUntil([&] { return order.size() == 2; });
  EXPECT_EQ(order, (std::vector<std::string>{"fast", "slow"}));
}

TEST_F(HttpClientTest, RedirectsAreFollowedUpToTenAndNeverToAnotherScheme) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  // /redirect/n answers with n + 1 redirects.
  Answer ten = exchange(Method::GET, peer.url("/redirect/9"));
  EXPECT_EQ(ten.code, 200);
  EXPECT_EQ(ten.body, "body of 200");
  Answer eleven = exchange(Method::GET, peer.url("/redirect/10"));
  EXPECT_EQ(eleven.code, -1);
  Answer loop = exchange(Method::GET, peer.url("/loop"));
  EXPECT_EQ(loop.code, -1);
  Answer file = exchange(Method::GET, peer.url("/to?url=file:///etc/hostname"));
  EXPECT_FALSE(file.succeeded);
  EXPECT_EQ(file.code, -1);
  EXPECT_NE(file.error.find("file"), std::string::npos) << file.error;
  // A file: URL of the caller's own fails as a transfer.
  Answer direct = exchange(Method::GET, "file:///etc/hostname");
  EXPECT_EQ(direct.code, -1);
  EXPECT_EQ(direct.body, "");
}

TEST_F(HttpClientTest, HttpsNeverRedirectsToHttp) {
  gxtest::HttpPeer plain;
  gxtest::HttpPeer secure({"", true, false});
  ASSERT_TRUE(plain.running() && secure.running());
  HttpClient::getInstance()->setSSLVerification(gxtest::HttpPeer::certificateFolder() + "/ca-a.der");
  Answer same = exchange(Method::GET, secure.url("/redirect/1"));
  EXPECT_EQ(same.code, 200);
  Answer down = exchange(Method::GET, secure.url("/to?url=" + plain.url("/status/200")));
  EXPECT_EQ(down.code, -1);
  EXPECT_TRUE(plain.requestLog().empty());
}

TEST_F(HttpClientTest, TrustFollowsTheAnchors) {
  gxtest::HttpPeer secure({"", true, false});
  gxtest::HttpPeer otherName({"", true, true});
  ASSERT_TRUE(secure.running() && otherName.running());
  const std::string certificates = gxtest::HttpPeer::certificateFolder();
  HttpClient* client = HttpClient::getInstance();

  // The system's anchors know nothing of the test CA.
  EXPECT_EQ(exchange(Method::GET, secure.url("/status/200")).code, -1);
  client->setSSLVerification(certificates + "/ca-a.der");
  Answer trusted = exchange(Method::GET, secure.url("/status/200"));
  EXPECT_EQ(trusted.code, 200);
  EXPECT_EQ(trusted.body, "body of 200");
  // The certificate file is the only anchor: CA-B refuses although the standard anchors
  // (here CA-A) would trust the server.
  host::setStandardAnchorsFile(certificates + "/ca-a.pem");
  EXPECT_EQ(exchange(Method::GET, secure.url("/status/200")).code, 200) << "sanity: CA-A as standard anchor";
  client->setSSLVerification("");
  EXPECT_EQ(exchange(Method::GET, secure.url("/status/200")).code, 200);
  client->setSSLVerification(certificates + "/ca-b.der");
  EXPECT_EQ(exchange(Method::GET, secure.url("/status/200")).code, -1);
  // A chain to the right anchor for another name is refused.
  client->setSSLVerification(certificates + "/ca-a.der");
  EXPECT_EQ(exchange(Method::GET, otherName.url("/status/200")).code, -1);
  // A certificate file that is no certificate fails the request.
  client->setSSLVerification(certificates + "/ca-a.pem");
  EXPECT_EQ(exchange(Method::GET, secure.url("/status/200")).code, -1);
}

TEST_F(HttpClientTest, ABodyAboveTheLimitFailsNamingTheLimit) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  gxtest::writeRandomFile(peer.root() + "/big.bin", 5000, 1);
  HttpClient::getInstance()->setMaxResponseBytes(4096);
  Answer answer = exchange(Method::GET, peer.url("/files/big.bin"));
  EXPECT_EQ(answer.code, -1);
  EXPECT_NE(answer.error.find("4096"), std::string::npos) << answer.error;
  HttpClient::getInstance()->setMaxResponseBytes(5000);
  EXPECT_EQ(exchange(Method::GET, peer.url("/files/big.bin")).body.size(), 5000u);
}

TEST_F(HttpClientTest, HeaderTextAboveItsLimitFailsTheTransfer) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  host::HttpTransferRequest request;
  request.url = peer.url("/status/200");
  request.maxHeaderBytes = 40;
  host::HttpTransferResult result = host::performHttpTransfer(request);
  EXPECT_TRUE(result.failed);
  EXPECT_EQ(result.error, "response header exceeds the limit of 40 bytes");
  request.maxHeaderBytes = 4096;
  result = host::performHttpTransfer(request);
  EXPECT_FALSE(result.failed);
  EXPECT_EQ(result.body, "body of 200");
}

TEST_F(HttpClientTest, AtMostSixteenRunAtOnceAndShutdownCutsTransfersShort) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  int delivered = 0;
  int failed = 0;
  for (int i = 0; i < 20; ++i) {
    auto* request = new HttpRequest();
    request->setRequestType(Method::GET);
    request->setUrl(peer.url("/stall"));
    request->setResponseCallback([&](HttpClient*, HttpResponse* response) {
      ++delivered;
      failed += !response->isSucceed();
    });
    HttpClient::getInstance()->sendImmediate(request);
    request->release();
  }
  // Sixteen reach the peer; a seventeenth must not follow while they stall.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (peer.requestLog().size() < 16 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(peer.requestLog().size(), 16u);  // four wait for a worker
  const auto start = std::chrono::steady_clock::now();
  HttpClient::destroyInstance();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0);
  runMainLoopUntil([&] { return delivered == 20; });
  EXPECT_EQ(delivered, 20);
  EXPECT_EQ(failed, 20);
}

// A cancelled exchange stops at once, before or during its transfer: the peer sees the hang-up,
// the response comes failed, and the worker takes the next request.
TEST_F(HttpClientTest, CancelEndsTheTransferAndFreesItsWorker) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  std::vector<Answer> answers(17);
  std::vector<HttpRequest*> requests;
  for (int i = 0; i < 17; ++i) {
    HttpRequest* request = makeRequest(Method::GET, peer.url("/endless?chunk=1&every=50"), &answers[i]);
    HttpClient::getInstance()->sendImmediate(request);
    requests.push_back(request);
  }
  auto logged = [&](const std::string& prefix) {
    int found = 0;
    for (const std::string& line : peer.requestLog()) found += line.rfind(prefix, 0) == 0;
    return found;
  };
  runMainLoopUntil([&] { return logged("GET /endless") == 16; });
  ASSERT_EQ(logged("GET /endless"), 16);  // the seventeenth waits for a worker
  // Jobs start in the order they came, so the waiting one is the last: cancelled first, it is
  // cancelled before any worker is freed, so whichever worker takes it finds it cancelled.
  // Cancelled in order instead, a worker freed by the first cancel could start it first.
  for (auto request = requests.rbegin(); request != requests.rend(); ++request) (*request)->cancel();
  runMainLoopUntil([&] {
    return logged("GONE /endless") == 16 &&
           std::all_of(answers.begin(), answers.end(), [](const Answer& a) { return a.delivered; });
  });
  EXPECT_EQ(logged("GONE /endless"), 16);
  EXPECT_EQ(logged("GET /endless"), 16) << "the waiting one never connected";
  for (const Answer& answer : answers) {
    EXPECT_TRUE(answer.delivered);
    EXPECT_EQ(answer.code, -1);
    EXPECT_EQ(answer.error, "the request was aborted");
    EXPECT_EQ(answer.body, "");
  }
  for (HttpRequest* request : requests) request->release();
  EXPECT_EQ(exchange(Method::GET, peer.url("/status/200")).code, 200);
}

// The request's own limit ends an answer that trickles in under the idle limit for ever.
TEST_F(HttpClientTest, TheRequestTimeoutEndsATricklingAnswer) {
  gxtest::HttpPeer peer;
  ASSERT_TRUE(peer.running());
  Answer answer;
  HttpRequest* request = makeRequest(Method::GET, peer.url("/endless?chunk=1&every=50"), &answer);
  request->setTimeoutMilliseconds(300);
  HttpClient::getInstance()->sendImmediate(request);
  request->release();
  runMainLoopUntil([&] { return answer.delivered; });
  ASSERT_TRUE(answer.delivered);
  EXPECT_FALSE(answer.succeeded);
  EXPECT_EQ(answer.code, -1);
  EXPECT_NE(answer.error.find("timed out"), std::string::npos) << answer.error;
}

}  // namespace
