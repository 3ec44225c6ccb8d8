#include "test/WebViewProbe.h"

#include <EGL/egl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/GLSurface.h"
#include "host/Log.h"
#include "host/NativeClassRegistry.h"
#include "host/RunLoop.h"
#include "host/Screen.h"
#include "shell/WindowPicture.h"
#include "ui/ios/UIWebViewWrapper.h"

namespace gx {

namespace {

// The one web view the probe drives and what it reported.
struct ProbedPage {
  std::unique_ptr<ui::UIWebViewWrapper> wrapper;
  int loads = 0;
  int results = 0;
  std::string result;
};

ProbedPage& probedPage() {
  static auto* page = new ProbedPage();  // lives to exit: the run loop may call into it late
  return *page;
}

void makePage(float x, float y, float width, float height, const std::string& html) {
  ProbedPage& page = probedPage();
  page.wrapper = ui::UIWebViewWrapper::webViewWrapper();
  page.loads = page.results = 0;
  page.result.clear();
  page.wrapper->didFinishLoading = [](const std::string&) { ++probedPage().loads; };
  page.wrapper->setFrameWithX(x, y, width, height);
  page.wrapper->loadHTMLString(html, "");
}

float number(const host::NativeDictionary& arguments, const char* key) {
  const auto found = arguments.find(key);
  return found != arguments.end() ? static_cast<float>(found->second.asNumber()) : 0.0f;
}

std::string text(const host::NativeDictionary& arguments, const char* key) {
  const auto found = arguments.find(key);
  return found != arguments.end() ? found->second.asString() : std::string();
}

// Runs `work` and logs when it left another GL context than the engine's bound to the thread:
// the game goes on drawing after it, in the same frame, and whatever it makes with no context
// bound (a texture, a program) is lost for good.
void keepingGLBinding(const char* what, const std::function<void()>& work) {
  const EGLContext before = eglGetCurrentContext();
  work();
  if (before != EGL_NO_CONTEXT && eglGetCurrentContext() != before) {
    host::log("WebViewProbe: %s left the engine's GL context unbound", what);
  }
}

// The one colour the X server shows all over the rectangle (points, origin top-left) of the
// game's window, page windows included, as {r, g, b}; nothing headless, while no page window
// is shown, or where the rectangle holds more than one colour.
host::NativeValue colourShown(const host::NativeDictionary& arguments) {
  const host::GLSurface* surface = host::GLSurface::current();
  if (surface == nullptr || !surface->isWindow()) return {};
  const int width = surface->width();
  const int height = surface->height();
  const std::vector<uint8_t> pixels = readWindowWithChildren(surface->windowId(), width, height);
  if (pixels.empty()) return {};
  const float scale = host::mainScreen().scale;
  const float x = number(arguments, "x"), y = number(arguments, "y");
  const int left = std::max(0, static_cast<int>(x * scale));
  const int top = std::max(0, static_cast<int>(y * scale));
  const int right = std::min(width, static_cast<int>((x + number(arguments, "width")) * scale));
  const int bottom = std::min(height, static_cast<int>((y + number(arguments, "height")) * scale));
  if (left >= right || top >= bottom) return {};
  const auto at = [&](int x, int y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; };
  const uint8_t* first = at(left, top);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (std::memcmp(at(x, y), first, 3) != 0) return {};
    }
  }
  host::NativeDictionary colour;
  colour["r"] = host::NativeValue(static_cast<int>(first[0]));
  colour["g"] = host::NativeValue(static_cast<int>(first[1]));
  colour["b"] = host::NativeValue(static_cast<int>(first[2]));
  return host::NativeValue(std::move(colour));
}

// A method checked as above.
host::NativeMethod keepingGLBinding(const char* selector, host::NativeMethod method) {
  return [selector, method](const host::NativeDictionary& arguments) {
    host::NativeValue result;
    keepingGLBinding(selector, [&] { result = method(arguments); });
    return result;
  };
}

}  // namespace

void registerWebViewProbe() {
  host::NativeClass& probe = host::NativeClassRegistry::shared().registerClass("WebViewProbe");
  probe.addMethod("show:", keepingGLBinding("show:", [](const host::NativeDictionary& arguments) {
    const float x = number(arguments, "x"), y = number(arguments, "y");
    const float width = number(arguments, "width"), height = number(arguments, "height");
    const std::string html = text(arguments, "html");
    const auto between = arguments.find("between");
    if (between != arguments.end() && between->second.asBoolean()) {
      host::RunLoop::main().post(
          [=] { keepingGLBinding("show: between frames", [&] { makePage(x, y, width, height, html); }); });
    } else {
      makePage(x, y, width, height, html);
    }
    return host::NativeValue(true);
  }));
  probe.addMethod("evaluate:", keepingGLBinding("evaluate:", [](const host::NativeDictionary& arguments) {
    ProbedPage& page = probedPage();
    if (!page.wrapper) return host::NativeValue(false);
    page.wrapper->evaluateJS(text(arguments, "script"), [](bool, const std::string& value) {
      ProbedPage& answered = probedPage();
      answered.result = value;
      ++answered.results;
    });
    return host::NativeValue(true);
  }));
  probe.addMethod("state", [](const host::NativeDictionary&) {
    const ProbedPage& page = probedPage();
    host::WebView* view = page.wrapper ? page.wrapper->uiWebView() : nullptr;
    host::NativeDictionary state;
    state["made"] = host::NativeValue(view != nullptr);
    state["loaded"] = host::NativeValue(page.loads);
    state["pictures"] = host::NativeValue(view != nullptr ? static_cast<int>(view->pictures()) : 0);
    state["result"] = host::NativeValue(page.result);
    state["results"] = host::NativeValue(page.results);
    return host::NativeValue(std::move(state));
  });
  probe.addMethod("shown:", colourShown);
  probe.addMethod("destroy", keepingGLBinding("destroy", [](const host::NativeDictionary&) {
    probedPage().wrapper.reset();
    return host::NativeValue();
  }));
}

}  // namespace gx
