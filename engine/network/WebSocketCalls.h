// libwebsockets, opened when the first web socket is made (host/LoadedLibrary.h), so that a
// game without one maps none of it before its first frame. Every libwebsockets and OpenSSL
// function that the web socket and its wire (network/WebSocketWire.cpp) call is listed below:
// include this header after <libwebsockets.h> and OpenSSL's, and a new call gets its line here
// (the link fails on a name that has none). When the library cannot be opened, the calls do
// nothing and return null or zero: the socket finds no context and fails as it does when the
// library refuses one.
#pragma once

#include <libwebsockets.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include "host/CryptoCalls.h"
#include "host/LoadedLibrary.h"

namespace gx {
namespace network {
GX_LOADED_LIBRARY(webSocketLibrary, "web sockets (libwebsockets)", GX_SONAME_WEBSOCKETS)
// The TLS of wss connections, which the web socket runs itself over the library's bytes (libssl,
// and libcrypto for its memory buffers, errors and the host-name check). The system's
// libwebsockets is itself linked against both, so they are mapped with it, by the first socket
// of any kind; this handle only finds our calls in them, at the first call that needs one.
GX_LOADED_LIBRARY(tlsLibrary, "secure web sockets (libssl)", GX_SONAME_SSL, GX_SONAME_CRYPTO)
}  // namespace network
}  // namespace gx

#define GX_LWS(name) GX_LOADED_CALL(::gx::network::webSocketLibrary(), name)
#define lws_b64_encode_string GX_LWS(lws_b64_encode_string)
#define lws_callback_on_writable GX_LWS(lws_callback_on_writable)
#define lws_cancel_service GX_LWS(lws_cancel_service)
#define lws_client_connect_via_info GX_LWS(lws_client_connect_via_info)
#define lws_context_destroy GX_LWS(lws_context_destroy)
#define lws_context_user GX_LWS(lws_context_user)
#define lws_create_context GX_LWS(lws_create_context)
#define lws_get_context GX_LWS(lws_get_context)
#define lws_rx_flow_control GX_LWS(lws_rx_flow_control)
#define lws_service GX_LWS(lws_service)
#define lws_SHA1 GX_LWS(lws_SHA1)
#define lws_sul_cancel GX_LWS(lws_sul_cancel)
#define lws_sul_schedule GX_LWS(lws_sul_schedule)
#define lws_set_log_level GX_LWS(lws_set_log_level)
#define lws_set_timeout GX_LWS(lws_set_timeout)
#define lws_write GX_LWS(lws_write)

#define GX_TLS(name) GX_LOADED_CALL(::gx::network::tlsLibrary(), name)
// (BIO_new, BIO_free and BIO_s_mem come from host/CryptoCalls.h.)
#define BIO_ctrl_pending GX_TLS(BIO_ctrl_pending)
#define BIO_read GX_TLS(BIO_read)
#define BIO_write GX_TLS(BIO_write)
#define ERR_clear_error GX_TLS(ERR_clear_error)
#define ERR_error_string_n GX_TLS(ERR_error_string_n)
#define ERR_peek_last_error GX_TLS(ERR_peek_last_error)
#define SSL_CTX_free GX_TLS(SSL_CTX_free)
#define SSL_CTX_load_verify_locations GX_TLS(SSL_CTX_load_verify_locations)
#define SSL_CTX_new GX_TLS(SSL_CTX_new)
#define SSL_CTX_set_verify GX_TLS(SSL_CTX_set_verify)
#define SSL_CTX_up_ref GX_TLS(SSL_CTX_up_ref)
#define SSL_ctrl GX_TLS(SSL_ctrl)
#define SSL_do_handshake GX_TLS(SSL_do_handshake)
#define SSL_free GX_TLS(SSL_free)
#define SSL_get_error GX_TLS(SSL_get_error)
#define SSL_get0_param GX_TLS(SSL_get0_param)
#define SSL_get_verify_result GX_TLS(SSL_get_verify_result)
#define SSL_in_init GX_TLS(SSL_in_init)
#define SSL_new GX_TLS(SSL_new)
#define SSL_read GX_TLS(SSL_read)
#define SSL_set_bio GX_TLS(SSL_set_bio)
#define SSL_set_connect_state GX_TLS(SSL_set_connect_state)
#define SSL_shutdown GX_TLS(SSL_shutdown)
#define SSL_write GX_TLS(SSL_write)
#define TLS_client_method GX_TLS(TLS_client_method)
#define X509_verify_cert_error_string GX_TLS(X509_verify_cert_error_string)
#define X509_VERIFY_PARAM_set1_host GX_TLS(X509_VERIFY_PARAM_set1_host)
#define X509_VERIFY_PARAM_set1_ip_asc GX_TLS(X509_VERIFY_PARAM_set1_ip_asc)
