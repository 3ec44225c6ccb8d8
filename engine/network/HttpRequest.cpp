#include "network/HttpRequest.h"

namespace gx {
namespace network {

HttpRequest::~HttpRequest() {
  if (_target != nullptr) _target->release();
}

void HttpRequest::setResponseCallback(Ref* target, SEL_HttpResponse selector) {
  if (target != nullptr) target->retain();
  if (_target != nullptr) _target->release();
  _target = target;
  _selector = selector;
}

HttpResponse::HttpResponse(HttpRequest* request) : _request(request) {
  if (_request != nullptr) _request->retain();
}

HttpResponse::~HttpResponse() {
  if (_request != nullptr) _request->release();
}

}  // namespace network
}  // namespace gx
