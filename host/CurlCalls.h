// libcurl, opened on first use (host/LoadedLibrary.h): a game that makes no request maps
// none of it, nor the TLS, Kerberos and LDAP libraries under it, before its first frame.
//
// Every libcurl function the engine calls is listed below and reaches the library through
// curlLibrary(): include this header after <curl/curl.h> wherever libcurl is called, and a
// new call gets its line here (the link fails on a name that has none). initialiseTransfers()
// (host/HttpTransfer.h) opens it and says whether it is there; when it is not, the calls do
// nothing and return null or zero, which every caller already takes as a failed transfer.
#pragma once

#include <curl/curl.h>

#include "host/LoadedLibrary.h"

namespace host {
GX_LOADED_LIBRARY(curlLibrary, "HTTP transfers (libcurl)", GX_SONAME_CURL)
}  // namespace host

#define GX_CURL(name) GX_LOADED_CALL(host::curlLibrary(), name)
// curl.h wraps these two in a macro that makes the same call (holding callers to three
// arguments); they are routed like the others instead.
#undef curl_easy_setopt
#undef curl_easy_getinfo
#define curl_easy_cleanup GX_CURL(curl_easy_cleanup)
#define curl_easy_getinfo GX_CURL(curl_easy_getinfo)
#define curl_easy_header GX_CURL(curl_easy_header)
#define curl_easy_init GX_CURL(curl_easy_init)
#define curl_easy_perform GX_CURL(curl_easy_perform)
#define curl_easy_setopt GX_CURL(curl_easy_setopt)
#define curl_easy_strerror GX_CURL(curl_easy_strerror)
#define curl_free GX_CURL(curl_free)
#define curl_getdate GX_CURL(curl_getdate)
#define curl_global_init GX_CURL(curl_global_init)
#define curl_multi_add_handle GX_CURL(curl_multi_add_handle)
#define curl_multi_cleanup GX_CURL(curl_multi_cleanup)
#define curl_multi_info_read GX_CURL(curl_multi_info_read)
#define curl_multi_init GX_CURL(curl_multi_init)
#define curl_multi_perform GX_CURL(curl_multi_perform)
#define curl_multi_poll GX_CURL(curl_multi_poll)
#define curl_multi_remove_handle GX_CURL(curl_multi_remove_handle)
#define curl_multi_strerror GX_CURL(curl_multi_strerror)
#define curl_multi_timeout GX_CURL(curl_multi_timeout)
#define curl_multi_wait GX_CURL(curl_multi_wait)
#define curl_slist_append GX_CURL(curl_slist_append)
#define curl_slist_free_all GX_CURL(curl_slist_free_all)
#define curl_url GX_CURL(curl_url)
#define curl_url_cleanup GX_CURL(curl_url_cleanup)
#define curl_url_get GX_CURL(curl_url_get)
#define curl_url_set GX_CURL(curl_url_set)
