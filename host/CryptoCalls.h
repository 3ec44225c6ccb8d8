// OpenSSL's libcrypto, opened on first use (host/LoadedLibrary.h): the digests of the updaters
// and the device id, and the certificates of HTTP transfers. It is the largest library a game
// would otherwise map and relocate before its first frame, and most games never call it.
//
// Every libcrypto function the engine calls is listed below: include this header after
// OpenSSL's, and a new call gets its line here (the link fails on a name that has none). When
// the library cannot be opened, the calls do nothing and return null or zero: a digest or a
// certificate that cannot be made, as the callers already handle.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "host/LoadedLibrary.h"

namespace host {
GX_LOADED_LIBRARY(cryptoLibrary, "digests and certificates (libcrypto)", GX_SONAME_CRYPTO)
}  // namespace host

#define GX_CRYPTO(name) GX_LOADED_CALL(::host::cryptoLibrary(), name)
#define BIO_ctrl GX_CRYPTO(BIO_ctrl)
#define BIO_free GX_CRYPTO(BIO_free)
#define BIO_new GX_CRYPTO(BIO_new)
#define BIO_s_mem GX_CRYPTO(BIO_s_mem)
#define EVP_DigestFinal_ex GX_CRYPTO(EVP_DigestFinal_ex)
#define EVP_DigestInit_ex GX_CRYPTO(EVP_DigestInit_ex)
#define EVP_DigestUpdate GX_CRYPTO(EVP_DigestUpdate)
#define EVP_MD_CTX_free GX_CRYPTO(EVP_MD_CTX_free)
#define EVP_MD_CTX_new GX_CRYPTO(EVP_MD_CTX_new)
#define EVP_md5 GX_CRYPTO(EVP_md5)
#define EVP_sha256 GX_CRYPTO(EVP_sha256)
#define HMAC GX_CRYPTO(HMAC)
#define PEM_write_bio_X509 GX_CRYPTO(PEM_write_bio_X509)
#define X509_free GX_CRYPTO(X509_free)
#define X509_get_default_cert_file GX_CRYPTO(X509_get_default_cert_file)
#define d2i_X509 GX_CRYPTO(d2i_X509)
