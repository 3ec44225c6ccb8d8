/*
 * Wraps a page backend in another of the same interface, so that a caller holding the wrapper
 * cannot tell the two apart. Calls that act on the page go through one helper, which forwards them
 * and then has GLSurface restore the current context; calls that only read are forwarded bare. The
 * wrapper owns the backend it is given, and its destruction is guarded like the other actions.
 */
#include "host/WebViewGLGuard.h"

#include <string>

#include "host/GLSurface.h"

namespace host {

namespace {

// Runs `action`, then binds the engine's context again if the browser changed the binding.
template <typename Action>
void bindingKept(const Action& action) {
  // Runs before this function returns, so the callers' lambdas can capture their arguments by
  // reference.
  action();
  GLSurface::restoreCurrent();
}

// The getters only read what the backend keeps: they run as they are, also while the surface
// draws its overlays with a context of its own, which a restore would replace.
class GLGuardedBackend final : public WebViewBackend {
 public:
  explicit GLGuardedBackend(std::unique_ptr<WebViewBackend> inner) : inner_(std::move(inner)) {}
  ~GLGuardedBackend() override {
    // Reset here rather than left to the member's own destructor, which would run after this body:
    // the page's teardown would then come after the restore.
    bindingKept([this] { inner_.reset(); });
  }

  void decide(uint64_t decision, bool allow) override {
    bindingKept([&] { inner_->decide(decision, allow); });
  }
  void setFrame(float x, float y, float width, float height) override {
    bindingKept([&] { inner_->setFrame(x, y, width, height); });
  }
  void setHidden(bool hidden) override {
    bindingKept([&] { inner_->setHidden(hidden); });
  }
  void setZoom(double zoom) override {
    bindingKept([&] { inner_->setZoom(zoom); });
  }
  void loadURI(const std::string& uri) override {
    bindingKept([&] { inner_->loadURI(uri); });
  }
  void loadHTML(const std::string& html, const std::string& baseURI) override {
    bindingKept([&] { inner_->loadHTML(html, baseURI); });
  }
  void loadBytes(const std::string& bytes, const std::string& mimeType, const std::string& encoding,
                 const std::string& baseURI) override {
    bindingKept([&] { inner_->loadBytes(bytes, mimeType, encoding, baseURI); });
  }
  void stopLoading() override {
    bindingKept([&] { inner_->stopLoading(); });
  }
  void reload() override {
    bindingKept([&] { inner_->reload(); });
  }
  void goBack() override {
    bindingKept([&] { inner_->goBack(); });
  }
  void goForward() override {
    bindingKept([&] { inner_->goForward(); });
  }
  void evaluate(uint64_t request, const std::string& script) override {
    bindingKept([&] { inner_->evaluate(request, script); });
  }
  void parentEnded() override {
    bindingKept([&] { inner_->parentEnded(); });
  }

  bool canGoBack() const override { return inner_->canGoBack(); }
  bool canGoForward() const override { return inner_->canGoForward(); }
  std::string uri() const override { return inner_->uri(); }
  // The reference is into the inner backend, so it must not outlive this wrapper.
  const WebViewPicture& picture() const override { return inner_->picture(); }
  unsigned long nativeWindow() const override { return inner_->nativeWindow(); }

 private:
  std::unique_ptr<WebViewBackend> inner_;
};

}  // namespace

std::unique_ptr<WebViewBackend> keepingGLBinding(std::unique_ptr<WebViewBackend> backend) {
  // Null stays null, so a failed creation still shows as one; a wrapper around null would crash at
  // its first forwarded call.
  if (!backend) return nullptr;
  return std::make_unique<GLGuardedBackend>(std::move(backend));
}

}  // namespace host
