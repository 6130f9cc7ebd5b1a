#include "support/url.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_util.h"

namespace Vadu {
namespace {

using Testing::Std;

Url Parsed(const char* text) {
  Url url;
  url.Parse(text);
  return url;
}

// The parts of a parsed address, in one line.
std::string Parts(const char* text) {
  Url url = Parsed(text);
  std::string out = Std(url.scheme) + "|" + Std(url.user) + "|" + Std(url.password) + "|" +
                    Std(url.host) + "|" + std::to_string(url.port) + "|" + Std(url.path) + "|";
  for (const auto& [name, value] : url.query) out += Std(name) + "=" + Std(value) + ";";
  return out;
}

TEST(UrlDefaultPort, KnownSchemesOnlyAndCaseSensitive) {
  EXPECT_EQ(DefaultPort("rtsp", 1), 554);
  EXPECT_EQ(DefaultPort("ftp"), 0);
  EXPECT_EQ(DefaultPort("HTTP", 7), 7);
}

TEST(UrlParse, SplitsAddressesIntoTheirParts) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://u:secret@example.com:8443/a/b.html?q=zentu+cam&l=en%2Dus",
       "https|u|secret|example.com|8443|/a/b.html|q=zentu cam;l=en-us;"},
      {"rtsp://cam/stream", "rtsp|||cam|554|/stream|"},
      {"gopher://h", "gopher|||h|0||"},
      {"example.com/p", "|||example.com|0|/p|"},     // no scheme
      {"my_app://host/x", "|||my_app|0|//host/x|"},  // "_" is no scheme character
      {"svn+ssh.v-2://h/", "svn+ssh.v-2|||h|0|/|"},
      {"host/go?to=http://x", "|||host|0|/go|to=http://x;"},  // "://" inside the query
      {"http://a:b:c@h/", "http|a|b:c|h|80|/|"},
      {"http://h/path@x", "http|||h|80|/path@x|"},      // "@" after the first "/"
      {"http://@a@b/", "http|||a@b|80|/|"},             // only the first "@" counts
      {"http://h?mail=a@b", "http|||h|80||mail=a@b;"},  // a query right after the host
      {"http://h:8080?x", "http|||h|8080||=x;"},
      {"http://h: 81 /", "http|||h|81|/|"},  // port text trimmed, read as "%d"
      {"http://h:82abc/", "http|||h|82|/|"},
      {"http://h:abc/", "http|||h|80|/|"},  // not a number: the default
      {"ftp://h:/", "ftp|||h|0|/|"},
      {"http://h:65536/", "http|||h|0|/|"},  // out of range: no port
      {"http://[::1]:8080/x", "http|||::1|8080|/x|"},
      {"rtsp://[fe80::1%25eth0]/live", "rtsp|||fe80::1%eth0|554|/live|"},
      {"http://[[::2]]/", "http|||::2|80|/|"},
      {"http://[ a%25b\t]/", "http||| a%b\t|80|/|"},
      {"http://  host  /", "http|||host|80|/|"},
      {"http://[::1/", "http|||[|80|/|"},  // no closing bracket
      {"http://h/p q ?a=b=c&flag&&=v&n=", "http|||h|80|/p q|a=b=c;=flag;=;=v;n=;"},
      {"http://h/p?", "http|||h|80|/p|"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Parts(text), expected) << text;

  Url url = Parsed("rtsp://u:p@cam:9000/a?x=1");
  url.Parse("h2");  // every part is replaced
  EXPECT_EQ(Std(url.ToString()), "http://h2/");
  EXPECT_TRUE(url.user.IsEmpty() && url.query.empty() && url.port == 0);
}

TEST(UrlToString, WritesTheCanonicalFormWhichParsesBackToItself) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://example.com:80/index.html", "http://example.com/index.html"},
      {"http://example.com:8080/i", "http://example.com:8080/i"},
      {"https://example.com:443", "https://example.com/"},
      {"https://example.com:80", "https://example.com:80/"},
      {"HTTP://Example.COM:80/A?B=C", "HTTP://Example.COM:80/A?B=C"},  // schemes compare exactly
      {"example.com:80", "http://example.com/"},
      {"ftp://anon@files.org/pub", "ftp://anon:@files.org/pub"},
      {"http://:pw@h", "http://:pw@h/"},
      {"http://@a@b/", "http://:@a@b/"},
      {"http://h?a=1&b=2", "http://h/?a=1&b=2"},
      {"https://u:p@h:1/x?a=%20%2B+&b", "https://u:p@h:1/x?a=+%2B+&b"},
      {"rtsp://[fe80::1%25eth0]:554/s", "rtsp://[fe80::1%25eth0]/s"},
      {"http://[ a%25b\t]/", "http://[ a%25b\t]/"},
      {"h:8080?q=1#frag", "http://h:8080/?q=1%23frag"},
      {"http://h/p?=&=", "http://h/p?&"},
      {"http:///path", ""},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    std::string once = Std(Parsed(text).ToString());
    EXPECT_EQ(once, expected) << text;
    EXPECT_EQ(Std(Parsed(once.c_str()).ToString()), once) << text;
  }
  Url url;
  url.host = "example.com";
  url.port = 80;
  url.query = {{"key word", "a&b"}, {"", "solo"}, {"empty", ""}};
  EXPECT_EQ(Std(url.ToString()), "http://example.com/?key+word=a%26b&solo&empty=");
}

TEST(NormalizeWebAddress, OnlyTextBeginningWithHttpIsNormalised) {
  EXPECT_EQ(Std(NormalizeWebAddress("http://www.example.com")), "http://www.example.com/");
  EXPECT_EQ(Std(NormalizeWebAddress("https://www.example.com:443/help?topic=a b")),
            "https://www.example.com/help?topic=a+b");
  EXPECT_EQ(Std(NormalizeWebAddress("httpbin.org/get")), "http://httpbin.org/get");
  for (const char* text : {"word", "ftp://example.com/", "HTTP://example.com/", " http://x/", ""})
    EXPECT_TRUE(NormalizeWebAddress(text).IsEmpty()) << text;
}

}  // namespace
}  // namespace Vadu
