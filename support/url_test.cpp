#include "support/url.h"

#include <gtest/gtest.h>

#include <string>

namespace Vadu {
namespace {

std::string Str(const String& s) { return std::string(s.ToView()); }

Url Parsed(const char* text) {
  Url url;
  url.Parse(text);
  return url;
}

std::string Canonical(const char* text) { return Str(Parsed(text).ToString()); }

TEST(UrlDefaultPort, KnowsTheTableAndFallsBackOtherwise) {
  EXPECT_EQ(DefaultPort("http"), 80);
  EXPECT_EQ(DefaultPort("https"), 443);
  EXPECT_EQ(DefaultPort("rtsp"), 554);
  EXPECT_EQ(DefaultPort("mms"), 1755);
  EXPECT_EQ(DefaultPort("mmst"), 1755);
  EXPECT_EQ(DefaultPort("rtmp"), 7070);
  EXPECT_EQ(DefaultPort("rtmpe"), 7070);
  EXPECT_EQ(DefaultPort("rtp"), 5004);
  EXPECT_EQ(DefaultPort("ftp"), 0);
  EXPECT_EQ(DefaultPort("HTTP", 7), 7);  // exact match only
  EXPECT_EQ(DefaultPort("", 9), 9);
}

TEST(UrlParse, SplitsAFullAddressIntoItsParts) {
  Url url = Parsed("https://user:secret@example.com:8443/a/b.html?q=zentu+cam&lang=en%2Dus");
  EXPECT_EQ(Str(url.scheme), "https");
  EXPECT_EQ(Str(url.user), "user");
  EXPECT_EQ(Str(url.password), "secret");
  EXPECT_EQ(Str(url.host), "example.com");
  EXPECT_EQ(url.port, 8443);
  EXPECT_EQ(Str(url.path), "/a/b.html");
  ASSERT_EQ(url.query.size(), 2u);
  EXPECT_EQ(Str(url.query[0].first), "q");
  EXPECT_EQ(Str(url.query[0].second), "zentu cam");
  EXPECT_EQ(Str(url.query[1].first), "lang");
  EXPECT_EQ(Str(url.query[1].second), "en-us");
  EXPECT_EQ(Str(url.ToString()),
            "https://user:secret@example.com:8443/a/b.html?q=zentu+cam&lang=en-us");
}

TEST(UrlParse, DefaultPortsAreTakenAndNotWrittenBack) {
  EXPECT_EQ(Parsed("http://host/").port, 80);
  EXPECT_EQ(Parsed("rtsp://cam/stream").port, 554);
  EXPECT_EQ(Parsed("gopher://h/").port, 0);
  EXPECT_EQ(Canonical("http://example.com:80/index.html"), "http://example.com/index.html");
  EXPECT_EQ(Canonical("http://example.com:8080/index.html"), "http://example.com:8080/index.html");
  EXPECT_EQ(Canonical("https://example.com:443"), "https://example.com/");
  EXPECT_EQ(Canonical("https://example.com:80"), "https://example.com:80/");
  EXPECT_EQ(Canonical("rtsp://cam:554/live"), "rtsp://cam/live");
}

TEST(UrlParse, PortTextIsTrimmedAndReadAsADecimalNumber) {
  EXPECT_EQ(Parsed("http://h: 81 /").port, 81);
  EXPECT_EQ(Parsed("http://h:82abc/").port, 82);
  // Not a number: the scheme's default.
  EXPECT_EQ(Parsed("http://h:abc/").port, 80);
  EXPECT_EQ(Parsed("http://h:/").port, 80);
  EXPECT_EQ(Parsed("ftp://h:abc/").port, 0);
  // A number out of range leaves no port.
  EXPECT_EQ(Parsed("http://h:0/").port, 0);
  EXPECT_EQ(Parsed("http://h:65536/").port, 0);
  EXPECT_EQ(Parsed("http://h:99999999999999999999/").port, 0);
  EXPECT_EQ(Parsed("http://h:-1/").port, 0);
  EXPECT_EQ(Parsed("http://h:65535/").port, 65535);
  EXPECT_EQ(Canonical("http://h:0/"), "http://h/");
}

TEST(UrlParse, WithoutPathTheHostRunsToTheEndAndPathIsWrittenAsSlash) {
  Url url = Parsed("http://example.com");
  EXPECT_EQ(Str(url.host), "example.com");
  EXPECT_TRUE(url.path.IsEmpty());
  EXPECT_EQ(Str(url.ToString()), "http://example.com/");
  EXPECT_EQ(Canonical("http://example.com:8080"), "http://example.com:8080/");
}

TEST(UrlParse, AQueryMayFollowTheHostDirectly) {
  Url url = Parsed("http://example.com?a=1&b=2");
  EXPECT_EQ(Str(url.host), "example.com");
  EXPECT_TRUE(url.path.IsEmpty());
  ASSERT_EQ(url.query.size(), 2u);
  EXPECT_EQ(Str(url.ToString()), "http://example.com/?a=1&b=2");
  url = Parsed("http://example.com:8080?x=y");
  EXPECT_EQ(url.port, 8080);
  EXPECT_EQ(Str(url.ToString()), "http://example.com:8080/?x=y");
  // An "@" in the query is no user information.
  url = Parsed("http://example.com?mail=a@b");
  EXPECT_TRUE(url.user.IsEmpty());
  EXPECT_EQ(Str(url.host), "example.com");
  EXPECT_EQ(Str(url.query[0].second), "a@b");
}

TEST(UrlParse, WithoutSchemeTheAddressIsTakenAsHttp) {
  Url url = Parsed("example.com/path");
  EXPECT_TRUE(url.scheme.IsEmpty());
  EXPECT_EQ(Str(url.host), "example.com");
  EXPECT_EQ(url.port, 0);
  EXPECT_EQ(Str(url.ToString()), "http://example.com/path");
  // Characters outside letters, digits, "+", "-" and "." make no scheme.
  url = Parsed("my_app://host/x");
  EXPECT_TRUE(url.scheme.IsEmpty());
  EXPECT_EQ(Str(url.host), "my_app");
  EXPECT_EQ(Str(url.path), "//host/x");
  EXPECT_EQ(Str(Parsed("svn+ssh.v-2://h/").scheme), "svn+ssh.v-2");
  // A "://" inside the query is not a scheme separator.
  url = Parsed("host/go?to=http://x");
  EXPECT_EQ(Str(url.host), "host");
  EXPECT_EQ(Str(url.query[0].second), "http://x");
}

TEST(UrlParse, UserInformationOnlyBeforeTheFirstSlash) {
  Url url = Parsed("ftp://anon@files.example.org/pub");
  EXPECT_EQ(Str(url.user), "anon");
  EXPECT_TRUE(url.password.IsEmpty());
  EXPECT_EQ(Str(url.host), "files.example.org");
  EXPECT_EQ(Str(url.ToString()), "ftp://anon:@files.example.org/pub");
  url = Parsed("http://a:b:c@h/");
  EXPECT_EQ(Str(url.user), "a");
  EXPECT_EQ(Str(url.password), "b:c");
  url = Parsed("http://h/path@x");
  EXPECT_TRUE(url.user.IsEmpty());
  EXPECT_EQ(Str(url.host), "h");
  EXPECT_EQ(Str(url.path), "/path@x");
  url = Parsed("http://:pw@h/");
  EXPECT_EQ(Str(url.ToString()), "http://:pw@h/");
  // Only the first "@" ends the user information; a later one stays in the host and is written
  // behind user information, even an empty one, so that it reads back the same.
  url = Parsed("http://@a@b/");
  EXPECT_TRUE(url.user.IsEmpty());
  EXPECT_EQ(Str(url.host), "a@b");
  EXPECT_EQ(Str(url.ToString()), "http://:@a@b/");
}

TEST(UrlParse, BracketedHostsLoseTheirBracketsAndGetThemBackWhenWritten) {
  Url url = Parsed("http://[::1]:8080/x");
  EXPECT_EQ(Str(url.host), "::1");
  EXPECT_EQ(url.port, 8080);
  EXPECT_EQ(Str(url.ToString()), "http://[::1]:8080/x");
  url = Parsed("rtsp://[fe80::1%25eth0]/live");
  EXPECT_EQ(Str(url.host), "fe80::1%eth0");
  EXPECT_EQ(url.port, 554);
  EXPECT_EQ(Str(url.ToString()), "rtsp://[fe80::1%25eth0]/live");
  EXPECT_EQ(Str(Parsed("http://[[::2]]/").host), "::2");
  EXPECT_EQ(Str(Parsed("http://  host  /").host), "host");
  // Blanks inside the brackets stay, and so do the brackets when written.
  url = Parsed("http://[ a%25b\t]/");
  EXPECT_EQ(Str(url.host), " a%b\t");
  EXPECT_EQ(Str(url.ToString()), "http://[ a%25b\t]/");
  // Without a closing bracket the first colon still separates the port.
  url = Parsed("http://[::1/");
  EXPECT_EQ(Str(url.host), "[");
}

TEST(UrlParse, PathIsTrimmedAndTheQueryDecodedInOrder) {
  Url url = Parsed("http://h/p q ?a=b=c&flag&&=v&n=");
  EXPECT_EQ(Str(url.path), "/p q");
  ASSERT_EQ(url.query.size(), 5u);
  EXPECT_EQ(Str(url.query[0].first), "a");
  EXPECT_EQ(Str(url.query[0].second), "b=c");
  EXPECT_TRUE(url.query[1].first.IsEmpty());
  EXPECT_EQ(Str(url.query[1].second), "flag");
  EXPECT_TRUE(url.query[2].first.IsEmpty());
  EXPECT_TRUE(url.query[2].second.IsEmpty());
  EXPECT_TRUE(url.query[3].first.IsEmpty());
  EXPECT_EQ(Str(url.query[3].second), "v");
  EXPECT_EQ(Str(url.query[4].first), "n");
  EXPECT_TRUE(url.query[4].second.IsEmpty());
  EXPECT_EQ(Str(url.QueryString()), "a=b%3Dc&flag&&v&n=");
  EXPECT_TRUE(Parsed("http://h/p?").query.empty());
  EXPECT_EQ(Canonical("http://h/p?"), "http://h/p");
}

TEST(UrlParse, ParseReplacesEveryPart) {
  Url url = Parsed("rtsp://u:p@cam:9000/a?x=1");
  url.Parse("h2");
  EXPECT_TRUE(url.scheme.IsEmpty());
  EXPECT_TRUE(url.user.IsEmpty());
  EXPECT_TRUE(url.password.IsEmpty());
  EXPECT_EQ(Str(url.host), "h2");
  EXPECT_EQ(url.port, 0);
  EXPECT_TRUE(url.path.IsEmpty());
  EXPECT_TRUE(url.query.empty());
}

TEST(UrlToString, EmptyHostGivesEmptyTextAndPartsAreComposed) {
  EXPECT_TRUE(Url().ToString().IsEmpty());
  EXPECT_EQ(Canonical("http:///path"), "");
  EXPECT_EQ(Canonical(""), "");
  Url url;
  url.host = "example.com";
  url.port = 80;
  url.query = {{"key word", "a&b"}, {"", "solo"}, {"empty", ""}};
  EXPECT_EQ(Str(url.ToString()), "http://example.com/?key+word=a%26b&solo&empty=");
  url.scheme = "rtmp";
  EXPECT_EQ(Str(url.ToString()), "rtmp://example.com:80/?key+word=a%26b&solo&empty=");
}

TEST(UrlToString, CanonicalTextParsesBackToItself) {
  const char* samples[] = {
      "http://example.com",
      "HTTP://Example.COM:80/A?B=C",
      "https://u:p@h:1/x/y?a=%20%2B+&b",
      "rtsp://[fe80::1%25eth0]:554/s",
      "x://a@b@c/",
      "h:8080?q=1#frag",
      "http://[a]b]:7/",
      "  http://h/  ",
      "mms://host:1755/?=&=",
  };
  for (const char* sample : samples) {
    std::string once = Canonical(sample);
    EXPECT_EQ(Canonical(once.c_str()), once) << sample;
  }
}

TEST(NormalizeWebAddress, OnlyTextBeginningWithHttpIsNormalised) {
  EXPECT_EQ(Str(NormalizeWebAddress("http://www.example.com")), "http://www.example.com/");
  EXPECT_EQ(Str(NormalizeWebAddress("https://www.example.com:443/help?topic=a b")),
            "https://www.example.com/help?topic=a+b");
  EXPECT_EQ(Str(NormalizeWebAddress("httpbin.org/get")), "http://httpbin.org/get");
  EXPECT_TRUE(NormalizeWebAddress("word").IsEmpty());
  EXPECT_TRUE(NormalizeWebAddress("ftp://example.com/").IsEmpty());
  EXPECT_TRUE(NormalizeWebAddress("HTTP://example.com/").IsEmpty());
  EXPECT_TRUE(NormalizeWebAddress(" http://example.com/").IsEmpty());
  EXPECT_TRUE(NormalizeWebAddress("").IsEmpty());
  EXPECT_TRUE(NormalizeWebAddress("http://").IsEmpty());
}

}  // namespace
}  // namespace Vadu
