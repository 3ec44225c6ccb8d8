// The web view's browser engine: WebKitGTK 4.1 in a module of its own, loaded only when a game
// first makes a web view, so no game that never shows a page maps GTK or WebKit.
//
// One page per backend. Headless, the page lives in an offscreen window and snapshots of it are
// taken whenever the last one has arrived, at most kPicturesPerSecond a second, while it is
// shown. In a window, the page's window is made a child of the game's X window at the frame,
// where the X server clips it to the game's window; a click in it gives it the keyboard.
// GTK's main context is dispatched by the engine's run loop through
// gx_web_view_backend_iterate, never by a main loop of its own.
//
// What pages may do: JavaScript comes only from the page and from the game's scripts; nothing
// is injected and no message handler is registered, so the one channel to the game is a
// navigation to its scheme. File pages cannot read other files, no page opens windows by
// itself, downloads are refused, and WebKit's own sandbox runs the pages where bubblewrap is
// installed.
#include <gdk/gdkx.h>
#include <webkit2/webkit2.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/WebViewBackend.h"
#include "host/WebViewSandbox.h"

namespace host {
namespace {

constexpr gint64 kPicturesPerSecond = 30;
// Bounds one turn's dispatching, so a flood of events never holds a frame.
constexpr int kMaxDispatchesPerTurn = 200;

void (*logSink)(const char*) = nullptr;

void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logf(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (logSink != nullptr) logSink(line);
}

// GTK starts once per process; a failure (no display) is tried again by the next page.
bool startGtk(std::string& error) {
  static bool started = false;
  if (started) return true;
  // The engine formats numbers in the C locale: GTK must not switch the process to the user's.
  gtk_disable_setlocale();
  if (!gtk_init_check(nullptr, nullptr)) {
    error = "GTK cannot open the display (is DISPLAY set?)";
    return false;
  }
  started = true;
  return true;
}

// One context for every page: its web processes, and their sandbox.
WebKitWebContext* sharedContext() {
  static WebKitWebContext* context = nullptr;
  if (context != nullptr) return context;
  context = webkit_web_context_new_ephemeral();
  // The engine has tried this sandbox before loading this module (host/WebViewSandbox.h).
  if (g_file_test(kBubblewrapPath, G_FILE_TEST_IS_EXECUTABLE)) {
    webkit_web_context_set_sandbox_enabled(context, TRUE);
  } else {
    logf("WebView: bubblewrap is not installed: pages run without WebKit's sandbox");
  }
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

WebKitSettings* pageSettings(bool window) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
  // Offscreen pages are painted in software: their snapshots need no GPU.
  if (!window) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

class GtkWebViewBackend;

// The live pages, for the iteration to take their pictures.
std::vector<GtkWebViewBackend*>& livePages() {
  static std::vector<GtkWebViewBackend*> pages;
  return pages;
}

// A request of a page (a script, a snapshot) on its way; its page may be gone when it ends.
struct PageRequest {
  GtkWebViewBackend* page;
  uint64_t serial;   // the page's, so that a new page at the same address is not taken for it
  uint64_t request;  // the script's
};

bool isLive(const PageRequest& call);

class GtkWebViewBackend final : public WebViewBackend {
 public:
  GtkWebViewBackend(const WebViewBackendOptions& options, Events& events) : options_(options), events_(events) {
    static uint64_t pagesMade = 0;
    serial_ = ++pagesMade;
  }

  uint64_t serial() const { return serial_; }

  bool start(std::string& error) {
    WebKitSettings* settings = pageSettings(options_.window);
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sharedContext(), "settings", settings,
                                         nullptr));
    g_object_unref(settings);
    if (options_.window) {
      if (!startWindow(error)) return false;
    } else {
      window_ = gtk_offscreen_window_new();
      gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    }
    g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(view_, "create", G_CALLBACK(onCreate), this);
    cancellable_ = g_cancellable_new();
    applySize();
    gtk_widget_show_all(window_);
    return true;
  }

  ~GtkWebViewBackend() override {
    std::vector<GtkWebViewBackend*>& pages = livePages();
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
    g_cancellable_cancel(cancellable_);
    if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
    for (auto& [id, decision] : decisions_) {
      webkit_policy_decision_ignore(decision);
      g_object_unref(decision);
    }
    // Out of the game's window first, and synchronously: the game may destroy its window right
    // after, and requests of ours still queued would then name a window that went with it.
    parentEnded();
    if (window_ != nullptr) gtk_widget_destroy(window_);  // the page goes with it
    g_object_unref(cancellable_);
  }

  void decide(uint64_t id, bool allow) override {
    const auto waiting = decisions_.find(id);
    if (waiting == decisions_.end()) return;
    WebKitPolicyDecision* decision = waiting->second;
    decisions_.erase(waiting);
    if (allow) {
      webkit_policy_decision_use(decision);
    } else {
      webkit_policy_decision_ignore(decision);
    }
    g_object_unref(decision);
  }

  void setFrame(float x, float y, float width, float height) override {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    applySize();
    wantPicture_ = true;
  }

  void setHidden(bool hidden) override {
    hidden_ = hidden;
    if (!options_.window) return;
    if (hidden || options_.parentWindow == 0) {
      gtk_widget_hide(window_);
    } else {
      gtk_widget_show_all(window_);
      placeWindow();
    }
  }

  void parentEnded() override {
    if (!options_.window || window_ == nullptr || options_.parentWindow == 0) return;
    gtk_widget_hide(window_);
    if (GdkWindow* window = gtk_widget_get_window(window_)) {
      Display* xDisplay = gdk_x11_display_get_xdisplay(gdk_window_get_display(window));
      XReparentWindow(xDisplay, gdk_x11_window_get_xid(window), DefaultRootWindow(xDisplay), 0, 0);
      // Done by the server before the game's own connection destroys its window, which would
      // otherwise take the page's window with it.
      XSync(xDisplay, False);
    }
    options_.parentWindow = 0;
  }

  void setZoom(double zoom) override { webkit_web_view_set_zoom_level(view_, zoom); }

  void loadURI(const std::string& uri) override { webkit_web_view_load_uri(view_, uri.c_str()); }

  void loadHTML(const std::string& html, const std::string& baseURI) override {
    webkit_web_view_load_html(view_, html.c_str(), baseURI.empty() ? nullptr : baseURI.c_str());
  }

  void loadBytes(const std::string& bytes, const std::string& mimeType, const std::string& encoding,
                 const std::string& baseURI) override {
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    webkit_web_view_load_bytes(view_, data, mimeType.empty() ? nullptr : mimeType.c_str(),
                               encoding.empty() ? nullptr : encoding.c_str(),
                               baseURI.empty() ? nullptr : baseURI.c_str());
    g_bytes_unref(data);
  }

  void stopLoading() override { webkit_web_view_stop_loading(view_); }
  void reload() override { webkit_web_view_reload(view_); }
  bool canGoBack() const override { return webkit_web_view_can_go_back(view_); }
  bool canGoForward() const override { return webkit_web_view_can_go_forward(view_); }
  void goBack() override { webkit_web_view_go_back(view_); }
  void goForward() override { webkit_web_view_go_forward(view_); }

  std::string uri() const override {
    const gchar* current = webkit_web_view_get_uri(view_);
    return current != nullptr ? current : "";
  }

  void evaluate(uint64_t request, const std::string& script) override {
    auto* call = new PageRequest{this, serial_, request};
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        cancellable_, onScriptDone, call);
  }

  const WebViewPicture& picture() const override { return picture_; }

  unsigned long nativeWindow() const override {
    if (!options_.window || window_ == nullptr) return 0;
    GdkWindow* window = gtk_widget_get_window(window_);
    return window != nullptr ? gdk_x11_window_get_xid(window) : 0;
  }

  // Headless: the next snapshot, once the last one is in and the page is shown.
  void takePicture() {
    if (options_.window || hidden_ || pictureInFlight_ || width_ < 1 || height_ < 1) return;
    const gint64 now = g_get_monotonic_time();
    if (!wantPicture_ && now - lastPicture_ < G_USEC_PER_SEC / kPicturesPerSecond) return;
    pictureInFlight_ = true;
    wantPicture_ = false;
    lastPicture_ = now;
    webkit_web_view_get_snapshot(view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, cancellable_,
                                 onSnapshot, new PageRequest{this, serial_, 0});
  }

 private:

  bool startWindow(std::string& error) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) {
      error = "the windowed web view needs GTK on X11";
      return false;
    }
    window_ = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_add_events(GTK_WIDGET(view_), GDK_BUTTON_PRESS_MASK);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(onButtonPress), this);
    gtk_widget_realize(window_);
    placeWindow();
    return true;
  }

  // The page's window inside the game's, at the frame in pixels.
  void placeWindow() {
    GdkWindow* window = gtk_widget_get_window(window_);
    if (window == nullptr || options_.parentWindow == 0) return;
    Display* xDisplay = gdk_x11_display_get_xdisplay(gdk_window_get_display(window));
    const auto x = static_cast<int>(x_ * options_.scale);
    const auto y = static_cast<int>(y_ * options_.scale);
    XReparentWindow(xDisplay, gdk_x11_window_get_xid(window), options_.parentWindow, x, y);
    XMoveResizeWindow(xDisplay, gdk_x11_window_get_xid(window), x, y, pixelSide(width_), pixelSide(height_));
    XFlush(xDisplay);
  }

  unsigned pixelSide(float points) const {
    const float pixels = points * options_.scale;
    return pixels >= 1 ? static_cast<unsigned>(pixels) : 1u;
  }

  void applySize() {
    const int width = static_cast<int>(pixelSide(width_) / options_.scale);
    const int height = static_cast<int>(pixelSide(height_) / options_.scale);
    gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
    gtk_window_resize(GTK_WINDOW(window_), width, height);
    if (options_.window && gtk_widget_get_realized(window_)) placeWindow();
  }

  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self) {
    auto* backend = static_cast<GtkWebViewBackend*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      // Pages are shown, never saved: what the page cannot show is not downloaded.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const gchar* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    const uint64_t id = backend->nextDecision_++;
    backend->decisions_.emplace(id, WEBKIT_POLICY_DECISION(g_object_ref(decision)));
    backend->events_.decidePolicy(id, uri != nullptr ? uri : "");
    return TRUE;  // answered later, by decide
  }

  // A page asking for a new window (a link with a target) navigates this one instead.
  static GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    if (request != nullptr && webkit_navigation_action_is_user_gesture(action)) {
      webkit_web_view_load_request(view, request);
    }
    return nullptr;
  }

  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* backend = static_cast<GtkWebViewBackend*>(self);
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        backend->failed_ = false;
        backend->refused_ = false;
        // A load the game asked for starts at its URL; a page's own navigation starts at the
        // page it leaves, its URL still unknown here.
        backend->requested_ = backend->uri() != backend->shown_ ? backend->uri() : "";
        break;
      case WEBKIT_LOAD_REDIRECTED:
        if (!backend->requested_.empty()) backend->requested_ = backend->uri();
        break;
      case WEBKIT_LOAD_COMMITTED:
        backend->wantPicture_ = true;
        backend->shown_ = backend->uri();
        // The browser refuses some loads (ports it never connects to) by committing a blank page
        // in their place, with no failure of their own: a blank page where another was asked.
        backend->refused_ = !backend->requested_.empty() && isBlank(backend->shown_) && !isBlank(backend->requested_);
        break;
      case WEBKIT_LOAD_FINISHED:
        backend->wantPicture_ = true;
        if (backend->refused_) {
          backend->events_.loadFailed(backend->requested_, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT);
        } else if (!backend->failed_) {
          backend->events_.loadFinished();
        }
        break;
    }
  }

  static bool isBlank(const std::string& uri) { return uri.rfind("about:blank", 0) == 0; }

  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingURI, GError* error, gpointer self) {
    auto* backend = static_cast<GtkWebViewBackend*>(self);
    backend->failed_ = true;
    // A navigation the game refused is not a failure of the page.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
      return TRUE;
    }
    backend->events_.loadFailed(failingURI != nullptr ? failingURI : "", error != nullptr ? error->code : 0);
    return TRUE;  // no error page of the engine's
  }

  static gboolean onButtonPress(GtkWidget* widget, GdkEventButton*, gpointer) {
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
    if (window != nullptr) {
      XSetInputFocus(gdk_x11_display_get_xdisplay(gdk_window_get_display(window)), gdk_x11_window_get_xid(window),
                     RevertToParent, CurrentTime);
    }
    gtk_widget_grab_focus(widget);
    return FALSE;  // the page gets the click too
  }

  static void onScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
    auto* call = static_cast<PageRequest*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (isLive(*call)) {
      std::string text;
      if (value != nullptr && !jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
        // As bytes: a string of the page may hold NULs, which a C string would end at.
        if (GBytes* bytes = jsc_value_to_string_as_bytes(value)) {
          gsize size = 0;
          const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
          if (data != nullptr) text.assign(data, size);
          g_bytes_unref(bytes);
        }
      }
      call->page->events_.scriptFinished(call->request, value != nullptr, text);
    }
    if (value != nullptr) g_object_unref(value);
    if (error != nullptr) g_error_free(error);
    delete call;
  }

  static void onSnapshot(GObject* source, GAsyncResult* result, gpointer data) {
    auto* call = static_cast<PageRequest*>(data);
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (error != nullptr) g_error_free(error);
    if (isLive(*call)) {
      call->page->pictureInFlight_ = false;
      if (surface != nullptr) call->page->keepPicture(surface);
    }
    if (surface != nullptr) cairo_surface_destroy(surface);
    delete call;
  }

  // Cairo's premultiplied native-endian ARGB words as premultiplied RGBA bytes.
  void keepPicture(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (data == nullptr || width < 1 || height < 1 ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
      return;
    }
    picture_.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    uint8_t* out = picture_.pixels.data();
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
      for (int x = 0; x < width; ++x) {
        const uint32_t argb = row[x];
        *out++ = static_cast<uint8_t>(argb >> 16);
        *out++ = static_cast<uint8_t>(argb >> 8);
        *out++ = static_cast<uint8_t>(argb);
        *out++ = static_cast<uint8_t>(argb >> 24);
      }
    }
    picture_.width = width;
    picture_.height = height;
    ++picture_.revision;
  }

  uint64_t serial_ = 0;  // this page's number among those made
  WebViewBackendOptions options_;
  Events& events_;
  WebKitWebView* view_ = nullptr;  // owned by window_
  GtkWidget* window_ = nullptr;    // the offscreen window, or the child window over the game
  GCancellable* cancellable_ = nullptr;  // cancels snapshots and scripts still running at the end
  float x_ = 0, y_ = 0, width_ = 0, height_ = 0;  // the frame, points
  bool hidden_ = false;
  bool failed_ = false;   // the current load failed: its end is no success
  bool refused_ = false;  // the browser showed a blank page in place of the current load
  std::string requested_;  // the URL the game's current load asked for (after redirections)
  std::string shown_;      // the URL of the page last committed
  uint64_t nextDecision_ = 1;
  std::map<uint64_t, WebKitPolicyDecision*> decisions_;  // waiting for the game's answer, held
  WebViewPicture picture_;
  bool pictureInFlight_ = false;
  bool wantPicture_ = true;  // the page changed: the next snapshot need not wait its turn
  gint64 lastPicture_ = 0;
};

bool isLive(const PageRequest& call) {
  const std::vector<GtkWebViewBackend*>& pages = livePages();
  return std::find(pages.begin(), pages.end(), call.page) != pages.end() && call.page->serial() == call.serial;
}

}  // namespace
}  // namespace host

extern "C" __attribute__((visibility("default"))) host::WebViewBackend* gx_web_view_backend_create(
    const host::WebViewBackendOptions& options, host::WebViewBackend::Events& events, std::string& error) {
  host::logSink = options.log;
  if (!host::startGtk(error)) return nullptr;
  if (options.window && options.parentWindow == 0) {
    error = "no window to show the page in";
    return nullptr;
  }
  auto* backend = new host::GtkWebViewBackend(options, events);
  if (!backend->start(error)) {
    delete backend;
    return nullptr;
  }
  host::livePages().push_back(backend);
  return backend;
}

extern "C" __attribute__((visibility("default"))) void gx_web_view_backend_iterate() {
  for (host::GtkWebViewBackend* page : host::livePages()) page->takePicture();
  GMainContext* context = g_main_context_default();
  for (int i = 0; i < host::kMaxDispatchesPerTurn && g_main_context_pending(context); ++i) {
    g_main_context_iteration(context, FALSE);
  }
}
