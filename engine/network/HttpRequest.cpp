/*
 * Stores a target together with its selector, and ties a response to its request.
 */
#include "network/HttpRequest.h"

namespace gx {
namespace network {

void HttpRequest::setResponseCallback(Ref* target, SEL_HttpResponse selector) {
  _target = target;
  _selector = selector;
}

HttpResponse::HttpResponse(HttpRequest* request) : _request(request) {}

}  // namespace network
}  // namespace gx
