// The HTTP client's cookie jar and its cookie file (the tab-separated format libcurl also
// reads and writes). The jar exists only while the client has a cookie file: it is read from
// the file then, consulted before each request, updated from each response's Set-Cookie
// fields and written back. A cookie goes only to the host it belongs to: its domain or a
// subdomain of it (on a dot boundary), a path under its path, https when it is secure, and
// not after it expired.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace gx {
namespace network {

struct CookiesInfo {
  std::string domain;
  bool matchSubdomains = true;  // the file's second column; true for cookies from responses
  std::string path;
  bool secure = false;
  std::string name;
  std::string value;
  std::string expires;  // decimal seconds since 1970; "0" for a cookie without expiry
};

class HttpCookie {
 public:
  void setCookieFileName(const std::string& path) { _cookieFilePath = path; }
  const std::string& getCookieFileName() const { return _cookieFilePath; }
  const std::vector<CookiesInfo>& getCookies() const { return _cookies; }

  // The first cookie in list order that belongs to `url` at time `now`; null when none.
  const CookiesInfo* getMatchCookie(const std::string& url, std::time_t now) const;
  const CookiesInfo* getMatchCookie(const std::string& url) const { return getMatchCookie(url, std::time(nullptr)); }
  // Replaces every field of the first cookie of the same domain, or appends a copy.
  void updateOrAddCookie(const CookiesInfo* cookie);
  // The file: a comment block, an empty line, one line per cookie. Written to a temporary
  // file and renamed, readable by the owner only. False when it cannot be written.
  bool writeFile() const;
  // Fills the jar from the file (the inverse of `writeFile`); lines that are comments, empty
  // or malformed are skipped. False when the file cannot be read.
  bool readFile();
  // The same from text.
  void readText(const std::string& text);
  std::string fileText() const;

  // The cookie a Set-Cookie field of an answer to `url` describes; false when the field is
  // malformed or names a domain the URL's host does not belong to.
  static bool parseSetCookie(const std::string& field, const std::string& url, std::time_t now, CookiesInfo* cookie);

 private:
  std::string _cookieFilePath;
  std::vector<CookiesInfo> _cookies;  // insertion order; one per domain
};

}  // namespace network
}  // namespace gx
